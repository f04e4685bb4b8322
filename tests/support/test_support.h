#pragma once

#include <string>

// What every test program shares, whatever it tests: a temporary folder of
// its own, the files of the shared data folder, standard input and output
// taken over. None of it needs more than the C++ library and GoogleTest.

// Writes `content` to a fresh file in this test program's temporary folder
// and returns its path.
std::string WriteTempFile(const std::string& content);

// Makes a fresh empty folder in the same temporary folder and returns its
// path.
std::string WriteTempFolder();

// Makes standard input read `content` and then end, so that a key read
// never blocks a test and the test can see what was consumed.
void FeedStdin(const std::string& content);

// Path of an OR-Library instance of the shared data folder (../shared/orlib
// beside the project, or the folder named by COVSOLVE_ORLIB), or "" when the
// file is absent (tests then skip).
std::string OrlibPath(const std::string& file_name);

// Path of a file of the shared data folder beside the project (`relative`
// to it, e.g. "hard/stn27.txt"), or "" when it is absent (tests then skip).
std::string SharedPath(const std::string& relative);

// Path of a file of the project's source tree, `relative` to its root.
std::string SourcePath(const std::string& relative);

// The version that the project's CMakeLists.txt states in project(), read
// from the file apart from the build; "" when it states none.
std::string ProjectVersion();

// Starts capturing standard output / returns what was printed since.
void BeginCapture();
std::string EndCapture();
