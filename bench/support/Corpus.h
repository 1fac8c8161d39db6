#pragma once
// Benchmark inputs assembled at run time from files of the machine.

#include <cstddef>
#include <string>

namespace zarn::bench {

// At least `bytes` bytes of real files (from /usr/share, /usr/bin, /usr/lib),
// concatenated; the same files in the same order on every call.
std::string RealCorpus(std::size_t bytes);

// A file holding `bytes` of the real corpus, made once per process under
// $TMPDIR; returns its path.
std::string CorpusFile(std::size_t bytes);

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command);

} // namespace zarn::bench
