// The pass over a file cut into chunks of whole lines converted side by
// side: a thread reads the chunks and works out, cheaply, the state each
// starts in; workers convert them from those states into buffers; this
// thread writes the buffers in file order. Each chunk is written only when
// the state it was converted from is the one the chunk before it truly
// ended in; otherwise it is converted again here, from that state, so that
// the output is the single pass's whatever the states worked out ahead.
#pragma once

#include <ctime>
#include <ostream>
#include <string>

#include "converter/conversion_options.h"
#include "converter/file_io.h"
#include "words/line_reader.h"
#include "format/output_buffer.h"

namespace converter {

// As convertLines, with `options.jobs` workers, reading `source` (the
// file's raw bytes) and handing the output to `write` in file order,
// calling `checkpoint` while it waits. Console lines and refusals are the
// single pass's, in file order.
std::string convertInChunks(words::LineReader::Read source, const format::OutputBuffer::Drain& write,
                            std::ostream& console, std::time_t now, const ConversionOptions& options,
                            const Checkpoint& checkpoint = [] {});

}  // namespace converter
