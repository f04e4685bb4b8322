#pragma once

// Writes a float as printf's "%f" writes it widened to double (six decimals,
// the exact binary value rounded to nearest, ties to even) into `out`, which
// needs room for 32 characters. The search prints three such values for
// every son it bounds, and printf's general conversion, which works for any
// double, costs more than the son's derivation. Values whose magnitude
// reaches 2^31, and NaN and infinities, go through snprintf itself. Returns
// the number of characters written, without the terminating null.
int FormatFixed6(float value, char* out);
