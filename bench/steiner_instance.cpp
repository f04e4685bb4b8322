// Writes a Steiner triple covering instance in its format ("n m", then m
// rows of three columns): the triples of a Steiner triple system on n
// points, n = 9 * 3^k or 15 * 3^k, each point a column of cost 1 and each
// triple a row. The systems are built the way the published family is, by
// tripling: from a system on v points, one on 3v points (x, i), i in
// {0, 1, 2}, whose triples are each old triple within each copy, the three
// copies of each point, and each old triple {x, y, z} spread over the
// copies as {(x, i), (y, j), (z, k)} for i, j, k distinct. The base on 9
// points is the affine plane of order 3, on 15 the projective space of
// dimension 3 over two elements. Given a file of the family instead, it
// writes the system tripled from that file's, so that the published files
// of 27 and 45 columns give those of 81, 243 and 135.
//
//   steiner_instance <n>
//   steiner_instance --tripled FILE
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Triple = std::vector<int>;

std::vector<Triple> AffinePlane() {
  // Points (a, b) of Z3 x Z3, numbered 3a + b; lines {p, p + d, p + 2d}.
  std::vector<Triple> lines;
  const int directions[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, 2}};
  for (const auto& d : directions) {
    for (int p = 0; p < 9; p++) {
      Triple line;
      for (int t = 0; t < 3; t++) line.push_back(3 * ((p / 3 + t * d[0]) % 3) + (p % 3 + t * d[1]) % 3);
      if (line[0] < line[1] && line[0] < line[2]) lines.push_back(line);
    }
  }
  return lines;
}

std::vector<Triple> ProjectiveSpace() {
  // Points: the non-zero vectors of GF(2)^4, numbered 1 ... 15 less 1;
  // lines: {a, b, a xor b}.
  std::vector<Triple> lines;
  for (int a = 1; a < 16; a++) {
    for (int b = a + 1; b < 16; b++) {
      const int c = a ^ b;
      if (c > b) lines.push_back({a - 1, b - 1, c - 1});
    }
  }
  return lines;
}

std::vector<Triple> Tripled(const std::vector<Triple>& old, int points) {
  std::vector<Triple> triples;
  const auto point = [points](int x, int copy) { return copy * points + x; };
  for (const Triple& t : old) {
    for (int i = 0; i < 3; i++) triples.push_back({point(t[0], i), point(t[1], i), point(t[2], i)});
  }
  for (int x = 0; x < points; x++) triples.push_back({point(x, 0), point(x, 1), point(x, 2)});
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const Triple& t : old) {
    for (const auto& o : orders) triples.push_back({point(t[0], o[0]), point(t[1], o[1]), point(t[2], o[2])});
  }
  return triples;
}

}  // namespace

// Reads a system from a file in the format this program writes; false when
// the file does not hold one.
bool ReadSystem(const char* path, int* points, std::vector<Triple>* triples) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  int count = 0;
  bool ok = std::fscanf(file, "%d %d", points, &count) == 2 && *points > 0 && count >= 0;
  for (int t = 0; ok && t < count; t++) {
    Triple triple(3);
    ok = std::fscanf(file, "%d %d %d", &triple[0], &triple[1], &triple[2]) == 3;
    for (int& point : triple) {
      ok = ok && point >= 1 && point <= *points;
      point -= 1;
    }
    triples->push_back(triple);
  }
  std::fclose(file);
  return ok;
}

void Write(int points, const std::vector<Triple>& triples) {
  std::printf("%d %zu\n", points, triples.size());
  for (const Triple& t : triples) std::printf("%d %d %d\n", t[0] + 1, t[1] + 1, t[2] + 1);
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--tripled") {
    int points = 0;
    std::vector<Triple> triples;
    if (!ReadSystem(argv[2], &points, &triples)) {
      std::fprintf(stderr, "steiner_instance: %s does not hold a triple system\n", argv[2]);
      return 2;
    }
    Write(3 * points, Tripled(triples, points));
    return 0;
  }
  const int n = argc == 2 ? std::atoi(argv[1]) : 0;
  int base = n;
  while (base > 15 && base % 3 == 0) base /= 3;
  if (base != 9 && base != 15) {
    std::fprintf(stderr,
                 "usage: steiner_instance <n>, n = 9 * 3^k or 15 * 3^k\n"
                 "       steiner_instance --tripled FILE\n");
    return 2;
  }
  std::vector<Triple> triples = base == 9 ? AffinePlane() : ProjectiveSpace();
  for (int points = base; points < n; points *= 3) triples = Tripled(triples, points);
  Write(n, triples);
  return 0;
}
