#pragma once

#include <string>

namespace base {
namespace platform {

/// Redirects standard output (descriptor 1) into a pipe so the program can read back what it prints,
/// whatever flushes the stream and whenever. A drain thread empties the pipe as text arrives and passes
/// it on to the original standard output, so a terminal still shows it and a full pipe never blocks the
/// printing thread. Nothing waits on the original output: text it does not take at once is held up to
/// a bound and then dropped, and once it takes text again it is told how much was dropped; what is read
/// back has every line. The shell's and the terminal's descriptors keep their mode: a pipe or terminal
/// is written through a non-blocking description of our own, or, where it cannot be opened again, only
/// as far as it has room. Starts are counted; the last stop puts descriptor 1 back, passing on what is
/// held while the output goes on taking it, within OUTPUT_END_MS; what it did not take is counted in one
/// last line.
bool startOutputCapture();
/// How much text is held for an output that takes nothing (a pager not scrolled, a terminal stopped by
/// Ctrl+S) before more is dropped
const size_t OUTPUT_HELD_LIMIT = 1 << 20;
/// How much is held for an output that goes on taking text but is behind the printer (a burst, a slow
/// link), before more is dropped
const size_t OUTPUT_BEHIND_LIMIT = 16 << 20;
/// An output that has taken nothing for this long while text waited for it takes nothing; one that took
/// some is only behind. Tests that need a slow reader to count as taking on a busy machine lengthen it
/// before the capture starts.
extern int outputStallMilliseconds;
/// How long the end passes held text on to an output that goes on taking it, at most. An alarm set (the
/// end signals' watchdog) ends it sooner: a second before it is due.
const int OUTPUT_END_MS = 5000;
void stopOutputCapture();
bool isOutputCaptured();

/// Puts descriptor 1 back and passes on what is held as the last stop does: for a program that ends
/// at once, without the exit handler that does so
void endOutputCapture();
/// The descriptor of the output the capture passes text on to: a line written there straight from a
/// signal handler is seen even as the program ends at once: 1 while nothing is captured. One returned
/// while the capture runs is never closed (a handler on another thread may be about to write to it):
/// once the capture ends, it leads nowhere. Poll it for room first: it may be the shared, blocking
/// descriptor.
int uncapturedOutput();

/// Appends to text everything printed since the last call, in order, never blocking on the pipe.
/// The C stream is flushed first, so text still waiting in its buffer is included.
void takeCapturedOutput(std::string& text);

}
}
