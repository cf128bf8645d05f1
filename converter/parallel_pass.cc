#include "converter/parallel_pass.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "converter/chunk_reader.h"
#include "converter/conversion_pass.h"
#include "converter/move_converter.h"
#include "converter/refusal.h"

namespace converter {

using format::OutputBuffer;
using words::LineReader;

namespace {

// A chunk's input is cut for about this much output, from the output per
// byte of input the state pass found in the chunk before (its segments at
// about SEGMENT_LINE_BYTES each): a print of long moves writes hundreds of
// bytes for each it reads. Worked out in the one thread that reads, so that
// the chunks fall alike in every run.
constexpr std::size_t CHUNK_OUTPUT = 1 << 20;
constexpr std::size_t LARGEST_CHUNK = 128 << 10;
constexpr std::size_t SMALLEST_CHUNK = 4 << 10;
constexpr double SEGMENT_LINE_BYTES = 56;
// A chunk's output held at most: one that writes more (moves cut into
// hundreds of thousands of segments) is converted again when its turn to be
// written comes, straight into the file. With two chunks held per worker,
// memory stays within 64 MB at 8 jobs.
constexpr std::size_t MOST_HELD_OUTPUT = 3 << 20;
constexpr std::size_t WORKER_BLOCK = 64 << 10;
constexpr std::size_t MAIN_BLOCK = 1 << 20;
constexpr int CHUNKS_PER_WORKER = 2;
// How often the writer looks at the checkpoint while it waits.
constexpr auto CHECKPOINT_PERIOD = std::chrono::milliseconds(10);

struct TooMuchOutput {};

// Hands the output on in blocks of one size whatever the chunks' sizes, so
// that the writes a run makes do not hang on how its chunks fell.
class FixedBlocks {
 public:
  static constexpr std::size_t BLOCK = 1 << 20;

  explicit FixedBlocks(const OutputBuffer::Drain& write) : write_(write) {}

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      if (held_.empty() && bytes.size() >= BLOCK) {
        write_(bytes.substr(0, BLOCK));
        bytes.remove_prefix(BLOCK);
        continue;
      }
      const std::size_t n = std::min(BLOCK - held_.size(), bytes.size());
      held_.insert(held_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      bytes.remove_prefix(n);
      if (held_.size() == BLOCK) flush();
    }
  }

  void flush() {
    if (held_.empty()) return;
    write_(std::string_view(held_.data(), held_.size()));
    held_.clear();
  }

 private:
  const OutputBuffer::Drain& write_;
  std::vector<char> held_;
};

// Appends `bytes` to a chunk's output, which grows to MOST_HELD_OUTPUT at
// most.
void hold(std::vector<char>& output, std::string_view bytes) {
  const std::size_t size = output.size() + bytes.size();
  if (size > MOST_HELD_OUTPUT) throw TooMuchOutput{};
  if (size > output.capacity()) output.reserve(std::min(std::max(size, 2 * output.capacity()), MOST_HELD_OUTPUT));
  output.insert(output.end(), bytes.begin(), bytes.end());
}

struct Chunk {
  enum class Stage { free, ready, converting, done };
  Stage stage = Stage::free;
  std::uint64_t sequence = 0;
  std::vector<char> input;
  std::vector<char> output;
  PassPosition start;       // as the state pass worked it out
  bool startKnown = false;  // false once the state pass has refused a line
  PassPosition end;         // as the worker's conversion ended
  bool tooLarge = false;
  std::exception_ptr failure;
};

// What ends the chunks: the reader's last word, at `sequence`.
struct LastWord {
  bool given = false;
  std::uint64_t sequence = 0;
  ChunkReader::Next next = ChunkReader::Next::end;
  std::exception_ptr failure;  // the reading failed
};

class ChunkPass {
 public:
  ChunkPass(LineReader::Read source, const OutputBuffer::Drain& write, std::ostream& console,
            const ConversionOptions& options, const Checkpoint& checkpoint)
      : reader_(std::move(source), options.chunkBytes > 0 ? options.chunkBytes : LARGEST_CHUNK),
        write_(write),
        blocks_(write),
        console_(console),
        options_(options),
        checkpoint_(checkpoint),
        chunks_(static_cast<std::size_t>(options.jobs * CHUNKS_PER_WORKER)) {
    startFromCentre(written_.state, options);
  }

  ~ChunkPass() { stopAll(); }

  std::string run(std::time_t now);

 private:
  std::string runChunks(std::time_t now);

  std::size_t chunkBytes() const;
  void readAhead();
  void readChunks();
  void work();
  void convertChunk(Chunk& chunk);
  bool startThreads();
  Chunk* waitForTurn(std::uint64_t sequence, const LastWord*& last);
  void writeChunk(Chunk& chunk);
  std::string finish(const LastWord& last);
  void stopAll();

  ChunkReader reader_;
  const OutputBuffer::Drain& write_;
  FixedBlocks blocks_;
  std::ostream& console_;
  const ConversionOptions& options_;
  const Checkpoint& checkpoint_;
  std::vector<Chunk> chunks_;
  LastWord last_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
  std::uint64_t read_ = 0;  // chunks read, by the reading thread
  // Output bytes per input byte of the chunk the state pass followed last;
  // the first chunk is small, so that a print of long moves fits it.
  double outputPerInput_ = 32;
  std::int64_t linesRead_ = 0;  // the lines they hold
  // The truth: where the chunks written so far end.
  PassPosition written_;
};

void ChunkPass::stopAll() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

// The next chunk's size: a test's, or one for about CHUNK_OUTPUT of output.
std::size_t ChunkPass::chunkBytes() const {
  if (options_.chunkBytes > 0) return options_.chunkBytes;
  const double bytes = static_cast<double>(CHUNK_OUTPUT) / std::max(outputPerInput_, 1.0);
  return std::clamp(static_cast<std::size_t>(bytes), SMALLEST_CHUNK, LARGEST_CHUNK);
}

// Reads the chunks in turn into free places and works out each one's start
// from the one before: the state pass, run on the lines for their state
// alone.
void ChunkPass::readAhead() {
  std::exception_ptr failure;
  try {
    readChunks();
    return;
  } catch (const std::bad_alloc&) {
    // Out of memory for the line being read, which no chunk holds yet.
    try {
      throw std::runtime_error("line " + std::to_string(linesRead_ + 1) +
                               ": " + messageOf(Refusal::OutOfMemory));
    } catch (...) {
      failure = std::current_exception();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!last_.given) last_ = {true, read_, ChunkReader::Next::end, failure};
  changed_.notify_all();
}

void ChunkPass::readChunks() {
  std::ostream quiet(nullptr);
  OutputBuffer discarded([](std::string_view) {}, WORKER_BLOCK);
  PassPosition pass;
  startFromCentre(pass.state, options_);
  bool known = true;
  for (std::uint64_t& sequence = read_;; ++sequence) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        chunk = &chunks_[sequence % chunks_.size()];
        return stop_ || chunk->stage == Chunk::Stage::free;
      });
      if (stop_) return;
    }
    LastWord word;
    try {
      word.next = reader_.next(chunk->input, chunkBytes());
    } catch (...) {
      word.failure = std::current_exception();
    }
    if (word.failure || word.next != ChunkReader::Next::chunk) {
      std::lock_guard<std::mutex> lock(mutex_);
      word.given = true;
      word.sequence = sequence;
      last_ = word;
      changed_.notify_all();
      return;
    }
    chunk->sequence = sequence;
    chunk->start = pass;
    chunk->startKnown = known;
    chunk->tooLarge = false;
    chunk->failure = nullptr;
    if (known) {
      try {
        LineReader lines = chunkLines(std::string_view(chunk->input.data(), chunk->input.size()));
        convertLinesFrom(lines, discarded, pass, quiet, options_, {true, &stop_});
      } catch (const PassStopped&) {
        return;
      } catch (...) {
        known = false;  // the chunk's conversion refuses it, or sets it right
      }
    }
    if (known && !chunk->input.empty())
      outputPerInput_ = 1 + static_cast<double>(pass.tally.segments) * SEGMENT_LINE_BYTES /
                                static_cast<double>(chunk->input.size());
    pass.lineNumber = linesRead_ = chunk->start.lineNumber + ChunkReader::linesIn(chunk->input);
    pass.tally = {};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk->stage = Chunk::Stage::ready;
    }
    changed_.notify_all();
  }
}

// Converts the earliest ready chunk whose start is known, again and again.
void ChunkPass::work() {
  std::ostream quiet(nullptr);
  for (;;) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        if (stop_) return true;
        for (Chunk& c : chunks_)
          if (c.stage == Chunk::Stage::ready && c.startKnown && (chunk == nullptr || c.sequence < chunk->sequence))
            chunk = &c;
        return chunk != nullptr;
      });
      if (stop_) return;
      chunk->stage = Chunk::Stage::converting;
    }
    try {
      convertChunk(*chunk);
    } catch (const PassStopped&) {
      return;
    } catch (...) {
      chunk->failure = std::current_exception();  // out of memory outside any line
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk->stage = Chunk::Stage::done;
    }
    changed_.notify_all();
  }
}

void ChunkPass::convertChunk(Chunk& chunk) {
  std::ostream quiet(nullptr);
  chunk.output.clear();
  PassPosition at = chunk.start;
  try {
    OutputBuffer out([&chunk](std::string_view bytes) { hold(chunk.output, bytes); }, WORKER_BLOCK);
    LineReader lines = chunkLines(std::string_view(chunk.input.data(), chunk.input.size()));
    convertLinesFrom(lines, out, at, quiet, options_, {false, &stop_});
    out.flush();
  } catch (const TooMuchOutput&) {
    chunk.tooLarge = true;
  } catch (const PassStopped&) {
    throw;
  } catch (...) {
    chunk.failure = std::current_exception();
  }
  chunk.end = at;
}

// The chunk at `sequence` once it can be written (converted, or to be
// converted here), or null with `last` set where the chunks have ended.
Chunk* ChunkPass::waitForTurn(std::uint64_t sequence, const LastWord*& last) {
  Chunk& chunk = chunks_[sequence % chunks_.size()];
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (last_.given && last_.sequence == sequence) {
      last = &last_;
      return nullptr;
    }
    if (chunk.sequence == sequence &&
        (chunk.stage == Chunk::Stage::done || (chunk.stage == Chunk::Stage::ready && !chunk.startKnown)))
      return &chunk;
    lock.unlock();
    checkpoint_();
    lock.lock();
    changed_.wait_for(lock, CHECKPOINT_PERIOD);
  }
}

// Writes a chunk converted from the true start as it is; converts any other
// here, from the true start, straight into the file.
void ChunkPass::writeChunk(Chunk& chunk) {
  const bool converted = chunk.stage == Chunk::Stage::done && !chunk.tooLarge &&
                         chunk.start.state == written_.state;
  if (converted) {
    printEmptyWordLines(console_, written_.tally.emptyWordLines, chunk.end.tally.emptyWordLines);
    written_.tally.emptyWordLines += chunk.end.tally.emptyWordLines;
    if (chunk.failure) {
      endEmptyWordLines(console_, written_.tally.emptyWordLines);
      std::rethrow_exception(chunk.failure);
    }
    blocks_.write(std::string_view(chunk.output.data(), chunk.output.size()));
    written_.state = chunk.end.state;
    written_.lineNumber = chunk.end.lineNumber;
    written_.tally.extent.add(chunk.end.tally.extent);
    if (chunk.end.tally.bed.known) written_.tally.bed = chunk.end.tally.bed;  // the last one read
    return;
  }
  OutputBuffer out([this](std::string_view bytes) { blocks_.write(bytes); }, MAIN_BLOCK);
  LineReader lines = chunkLines(std::string_view(chunk.input.data(), chunk.input.size()));
  convertLinesEndingConsole(lines, out, written_, console_, options_);
  out.flush();
}

std::string ChunkPass::finish(const LastWord& last) {
  if (last.failure) {
    endEmptyWordLines(console_, written_.tally.emptyWordLines);
    std::rethrow_exception(last.failure);
  }
  if (last.next == ChunkReader::Next::fault) {
    endEmptyWordLines(console_, written_.tally.emptyWordLines);
    throw std::range_error("line " + std::to_string(written_.lineNumber + 1) + ": " + reader_.fault());
  }
  OutputBuffer out([this](std::string_view bytes) { blocks_.write(bytes); }, MAIN_BLOCK);
  if (last.next == ChunkReader::Next::longLine) {
    // The rest line after line, as the single pass goes.
    LineReader lines = gcodeLinesAfterCheck([this, rest = reader_.rest()](char* buffer, std::size_t capacity) mutable {
      checkpoint_();
      return rest(buffer, capacity);
    });
    convertLinesEndingConsole(lines, out, written_, console_, options_);
  }
  finishLines(out, written_, console_, options_);
  out.flush();
  blocks_.flush();
  return passNote(written_.tally, options_);
}

// The reading thread and the workers, as many as the system gives: false
// when it gives not even one worker (memory is short), and the pass goes
// line after line.
bool ChunkPass::startThreads() {
  try {
    threads_.emplace_back([this] { readAhead(); });
    for (int k = 0; k < options_.jobs; ++k) threads_.emplace_back([this] { work(); });
  } catch (const std::exception&) {
  }
  if (threads_.size() >= 2) return true;
  stopAll();
  return false;
}

std::string ChunkPass::runChunks(std::time_t now) {
  if (!startThreads()) {
    LineReader lines = gcodeLinesAfterCheck([this, rest = reader_.rest()](char* buffer, std::size_t capacity) mutable {
      checkpoint_();
      return rest(buffer, capacity);
    });
    OutputBuffer out(write_, MAIN_BLOCK);
    MachineState state;
    return convertLines(lines, out, state, console_, now, options_);
  }
  {
    OutputBuffer header([this](std::string_view bytes) { blocks_.write(bytes); }, 4096);
    writeHeader(header, now, options_);
    header.flush();
  }
  for (std::uint64_t sequence = 0;; ++sequence) {
    const LastWord* last = nullptr;
    Chunk* chunk = waitForTurn(sequence, last);
    if (chunk == nullptr) {
      stopAll();
      return finish(*last);
    }
    writeChunk(*chunk);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk->stage = Chunk::Stage::free;
    }
    changed_.notify_all();
  }
}

}  // namespace

std::string convertInChunks(LineReader::Read source, const OutputBuffer::Drain& write, std::ostream& console,
                            std::time_t now, const ConversionOptions& options,
                            const Checkpoint& checkpoint) {
  ChunkPass pass(std::move(source), write, console, options, checkpoint);
  return pass.run(now);
}

std::string ChunkPass::run(std::time_t now) {
  // Out of memory for the pass's own buffers: named, as the single pass
  // names it, by the line it had come to.
  try {
    return runChunks(now);
  } catch (const std::bad_alloc&) {
    endEmptyWordLines(console_, written_.tally.emptyWordLines);
    throw std::runtime_error("line " + std::to_string(written_.lineNumber + 1) +
                             ": " + messageOf(Refusal::OutOfMemory));
  }
}

}  // namespace converter
