#pragma once
// Standard output checked once, at the end of every run: what went through the C library's buffer
// (help, version, --check's difference line) reaches the file only when it is flushed, so a failed write
// is seen there or not at all.

namespace tabulix::cli {

// Flushes and closes standard output. Where that fails, tells "tabulix-convert: standard output: cannot
// write: <the system's description>" and returns the larger of status and failed; otherwise status.
// Standard output already closed (a conversion to "-" closes it itself, checked) is no failure.
int CloseStandardOutput(int status, int failed);

}  // namespace tabulix::cli
