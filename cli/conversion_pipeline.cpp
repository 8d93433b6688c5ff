#include "cli/conversion_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "cli/descriptor_io.h"
#include "cli/error_report.h"
#include "engine/detect.h"
#include "engine/direct_simd.h"
#include "engine/stream.h"
#include "engine/utf8.h"

namespace tavrik::cli {
namespace {

struct FreeDeleter {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using AlignedBytes = std::unique_ptr<unsigned char[], FreeDeleter>;

// Page-aligned: the kernel copies to and from user memory several times
// faster when the user side is aligned.
AlignedBytes AllocateAligned(std::size_t size) {
  constexpr std::size_t kPage = 4096;
  auto* bytes =
      static_cast<unsigned char*>(std::aligned_alloc(kPage, (size + kPage - 1) / kPage * kPage));
  if (bytes == nullptr) throw std::bad_alloc();
  return AlignedBytes(bytes);
}

enum class SlotStage { free, read, converted };

// One chunk on its way: read, converted, written, then free again. Slots
// are used round in a fixed order, which keeps the output in order.
struct Slot {
  AlignedBytes in = AllocateAligned(kChunkSize);
  AlignedBytes out = AllocateAligned(StreamOutputRoom(kChunkSize) + 1);
  std::size_t inLength = 0;
  std::size_t outLength = 0;
  std::size_t sequence = 0;  // the chunk's number in the run
  bool firstOfText = false;  // an input starts with the chunk
  bool endOfText = false;    // after the chunk the input ends
  bool endOfRun = false;     // no input follows
  SlotStage stage = SlotStage::free;
  // The state the chunk numbered startFor starts in, left here by the
  // worker of the chunk before it; the chunks so hand it on in order.
  CarriedState start;
  std::size_t startFor = static_cast<std::size_t>(-1);
  std::condition_variable started;  // startFor changed
};

// Each hand-over wakes only the thread that waits for it: a wake-up costs
// far more than the lock, more so on a virtual machine.
class CPipeline {
 public:
  CPipeline(int outFd, const std::string& outName, ConversionKind kind, bool tagged,
            CProgressLine& progress)
      : m_outFd(outFd), m_outName(outName), m_kind(kind), m_tagged(tagged), m_progress(progress) {
    // Two cores read and write; a conversion slower than the copying gets
    // the others, up to the point where more would not help.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 3u);
    m_slotCount = workers + 3;
    m_slots = std::make_unique<Slot[]>(m_slotCount);
    try {
      for (unsigned i = 0; i < workers; ++i) m_workers.emplace_back([this] { Convert(); });
      m_writer = std::thread([this] { Write(); });
    } catch (...) {
      Stop();
      throw;
    }
  }

  ~CPipeline() { Stop(); }

  PipelineOutcome Run(const std::vector<std::string>& inputs) {
    const bool preallocated = Preallocate(TotalInputSize(inputs));
    for (const std::string& name : inputs) {
      if (m_stop) break;
      ReadInput(name);
    }
    Slot& last = TakeFreeSlot();
    last.inLength = 0;
    last.firstOfText = true;
    last.endOfText = false;
    last.endOfRun = true;
    Hand(last);
    WaitForWriter();
    if (preallocated && ::ftruncate(m_outFd, static_cast<off_t>(m_written)) != 0 &&
        !m_outcome.outputFailed) {
      ReportFileError(m_outName, errno);
      m_outcome.outputFailed = true;
    }
    return m_outcome;
  }

 private:
  Slot& SlotFor(std::size_t sequence) { return m_slots[sequence % m_slotCount]; }

  // Blocks for the whole output at once, where it is a new, empty file:
  // reserved page by page as the writes come, they take ext4 about a fifth
  // of the time of a whole copy. The size is cut to the bytes written at
  // the end.
  bool Preallocate(std::uint64_t size) {
    struct stat status {};
    if (size == 0 || ::fstat(m_outFd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size != 0 || ::lseek(m_outFd, 0, SEEK_CUR) != 0 ||
        (::fcntl(m_outFd, F_GETFL) & O_APPEND) != 0) {
      return false;
    }
    return ::fallocate(m_outFd, 0, 0, static_cast<off_t>(size)) == 0;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_quit = true;
    }
    m_queued.notify_all();
    m_converted.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    if (m_writer.joinable()) m_writer.join();
    m_workers.clear();
  }

  void ReadInput(const std::string& name) {
    const bool standardInput = name == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ReportFileError(name, errno);
      m_outcome.inputFailed = true;
      return;
    }
    const bool regular = IsRegular(fd);
    if (regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    bool more = true;
    for (bool first = true; more && !m_stop; first = false) {
      Slot& slot = TakeFreeSlot();
      more =
          Fill(fd, regular, name, slot.in.get(), kChunkSize, slot.inLength, m_outcome.inputFailed);
      if (first && m_onFirstChunk) m_onFirstChunk(name, slot.in.get(), slot.inLength);
      slot.firstOfText = first;
      slot.endOfText = !more;
      slot.endOfRun = false;
      Hand(slot);
    }
    if (!standardInput) ::close(fd);
  }

  Slot& TakeFreeSlot() {
    Slot& slot = SlotFor(m_nextRead);
    std::unique_lock<std::mutex> guard(m_lock);
    m_freed.wait(guard, [&] { return slot.stage == SlotStage::free; });
    return slot;
  }

  void Hand(Slot& slot) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      slot.stage = SlotStage::read;
      slot.sequence = m_nextRead++;
      m_toConvert.push_back(&slot);
    }
    m_queued.notify_one();
  }

  void WaitForWriter() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_freed.wait(guard, [&] { return m_writerDone; });
  }

  void Convert() {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> guard(m_lock);
        m_queued.wait(guard, [&] { return m_quit || !m_toConvert.empty(); });
        if (m_toConvert.empty()) return;
        slot = m_toConvert.front();
        m_toConvert.erase(m_toConvert.begin());
      }
      // What the chunk does to the tag depth is found before its start is
      // known, so only the hand-over of states runs in order.
      const TagDepthChange change =
          m_tagged ? TagDepthChangeOf(BestPath(), slot->in.get(), slot->inLength)
                   : TagDepthChange{};
      // Every chunk waits for the one before it, a new input's first chunk
      // too (it only ignores what it gets), so states are left strictly in
      // order and none is overwritten before its chunk took it.
      if (slot->sequence > 0) {
        std::unique_lock<std::mutex> guard(m_lock);
        slot->started.wait(guard, [&] { return slot->startFor == slot->sequence; });
      }
      const CarriedState start = slot->firstOfText ? CarriedState{} : slot->start;
      const CarriedState after =
          StateAfter(start, change, slot->in.get(), slot->inLength, m_tagged, m_kind);
      Slot& next = SlotFor(slot->sequence + 1);
      {
        std::lock_guard<std::mutex> guard(m_lock);
        next.start = after;
        next.startFor = slot->sequence + 1;
      }
      next.started.notify_one();
      slot->outLength =
          ConvertChunk(start, slot->in.get(), slot->inLength, slot->out.get(), m_tagged, m_kind);
      if (slot->endOfText) {
        slot->outLength += FinishText(after, slot->out.get() + slot->outLength, m_kind);
      }
      {
        std::lock_guard<std::mutex> guard(m_lock);
        slot->stage = SlotStage::converted;
      }
      m_converted.notify_one();
    }
  }

  void Write() {
    for (std::size_t next = 0;; ++next) {
      Slot& slot = SlotFor(next);
      {
        std::unique_lock<std::mutex> guard(m_lock);
        m_converted.wait(guard, [&] { return slot.stage == SlotStage::converted; });
      }
      const bool endOfRun = slot.endOfRun;
      int error = 0;
      if (!endOfRun && !m_outcome.outputFailed &&
          !WriteAll(m_outFd, slot.out.get(), slot.outLength, error)) {
        ReportFileError(m_outName, error);
        m_outcome.outputFailed = true;
        m_stop = true;
      }
      if (!endOfRun && !m_outcome.outputFailed) m_written += slot.outLength;
      m_progress.Advance(slot.inLength);
      {
        std::lock_guard<std::mutex> guard(m_lock);
        slot.stage = SlotStage::free;
        if (endOfRun) m_writerDone = true;
      }
      m_freed.notify_one();
      if (endOfRun) return;
    }
  }

  const int m_outFd;
  const std::string m_outName;
  const ConversionKind m_kind;
  const bool m_tagged;
  CProgressLine& m_progress;

 public:
  std::function<void(const std::string&, const unsigned char*, std::size_t)> m_onFirstChunk;

 private:
  std::unique_ptr<Slot[]> m_slots;
  std::size_t m_slotCount = 0;
  std::size_t m_nextRead = 0;   // reading thread only
  std::uint64_t m_written = 0;  // writer only
  std::mutex m_lock;
  std::condition_variable m_freed;      // a slot is free, or the writer is done: the reader
  std::condition_variable m_queued;     // a chunk is read, or quit: the workers
  std::condition_variable m_converted;  // a chunk is converted: the writer
  std::vector<Slot*> m_toConvert;       // guarded by m_lock
  bool m_quit = false;                  // guarded by m_lock
  bool m_writerDone = false;            // guarded by m_lock
  std::atomic<bool> m_stop{false};
  PipelineOutcome m_outcome;  // inputFailed: reading thread; outputFailed: writer
  std::vector<std::thread> m_workers;
  std::thread m_writer;
};

std::string Shown(const std::string& name) { return name == "-" ? "standard input" : name; }

std::string ScriptWord(Script script) {
  return script == Script::cyrillic ? "Cyrillic" : script == Script::latin ? "Latin" : "no letters";
}

// The options of the conversion that reads what was found and writes what
// params write, with their change of script unless the text already is in
// the script it would change to.
std::string FittingConversion(const Detection& found, const ConversionParams& params) {
  ScriptChange change = params.change;
  if ((found.script == Script::cyrillic && change == ScriptChange::latinToCyrillic) ||
      (found.script == Script::latin && change == ScriptChange::cyrillicToLatin)) {
    change = ScriptChange::none;
  }
  if (const ConversionEntry* entry = FindConversion(found.encoding, params.to, change)) {
    return std::string("-k ") + entry->id;
  }
  std::string options =
      std::string("--from ") + EncodingName(found.encoding) + " --to " + EncodingName(params.to);
  if (change == ScriptChange::latinToCyrillic) options += " --script cyrillic";
  if (change == ScriptChange::cyrillicToLatin) options += " --script latin";
  return options;
}

// Whether some character of the bytes takes two or more bytes of UTF-8.
bool HasUtf8Sequence(const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] < 0xC2) continue;
    const Utf8Step step = DecodeUtf8Step(bytes + i, length - i, true);
    if (step.valid && step.length > 1) return true;
  }
  return false;
}

// A Serbian letter at bytes[i] read as UTF-8: an ASCII letter, or one of
// two bytes (č ć đ š ž, Cyrillic).
struct Utf8Letter {
  Script script = Script::none;
  std::size_t length = 1;
};

Utf8Letter LetterAt(const unsigned char* bytes, std::size_t length, std::size_t i) {
  const unsigned char b = bytes[i];
  if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') return {Script::latin, 1};
  if (b != 0xC4 && b != 0xC5 && b != 0xD0 && b != 0xD1) return {};
  const Utf8Step step = DecodeUtf8Step(bytes + i, length - i, true);
  if (!step.valid || step.length != 2) return {};
  const char32_t c = step.codePoint;
  if (c >= 0x400 && c <= 0x45F) return {Script::cyrillic, 2};
  switch (c) {
    case U'č':
    case U'Č':
    case U'ć':
    case U'Ć':
    case U'đ':
    case U'Đ':
    case U'š':
    case U'Š':
    case U'ž':
    case U'Ž': return {Script::latin, 2};
    default: return {};
  }
}

// Lines pasted from a UTF-8 text into an 8-bit one leave Serbian letters in
// UTF-8 among bytes that are no UTF-8, which an 8-bit conversion turns into
// mojibake. Two bytes of an 8-bit page often read as such a letter (С and
// њ in CP1251 as ќ, "а" and a no-break space in ISO-8859-5 as Р), but not
// inside a word: so a letter counts where a letter of its word is next to
// it, in UTF-8 for Cyrillic, in UTF-8 or ASCII for Latin.
constexpr int kMixedLetters = 3;

void WarnOfUtf8Letters(const std::string& name, const ConversionParams& params,
                       const unsigned char* bytes, std::size_t length) {
  int letters = 0;
  std::size_t first = 0;
  Utf8Letter before;
  for (std::size_t i = 0; i < length && letters < kMixedLetters;) {
    const Utf8Letter here = LetterAt(bytes, length, i);
    if (here.length == 2) {
      const Utf8Letter after = i + 2 < length ? LetterAt(bytes, length, i + 2) : Utf8Letter{};
      const auto joins = [&](const Utf8Letter& next) {
        return next.script == here.script && (next.length == 2 || here.script == Script::latin);
      };
      if (joins(before) || joins(after)) {
        if (letters++ == 0) first = i;
      }
    }
    before = here;
    i += here.length;
  }
  if (letters < kMixedLetters) return;
  ReportMessage(Shown(name) + ": has letters in UTF-8 (the first at byte " + std::to_string(first) +
                "), converted as " + EncodingName(params.from) + " all the same");
}

// A text given to a conversion that reads another encoding than the one it
// plainly is in (UTF-8 to an 8-bit conversion, 8-bit text with no UTF-8 in
// it to a UTF-8 one): converted as asked, but the user hears which
// conversion fits, or of the UTF-8 letters in an 8-bit text.
void WarnIfOtherEncoding(const std::string& name, const ConversionParams& params,
                         const unsigned char* bytes, std::size_t length) {
  const Detection found = DetectEncoding(bytes, length);
  const bool eightBit = IsEightBit(params.from);
  // A UTF-8 text with a stray byte or two is still UTF-8.
  const bool fits = eightBit ? found.encoding != Encoding::utf8 : HasUtf8Sequence(bytes, length);
  if (found.sure && found.nonAscii && found.encoding != params.from && !fits) {
    const std::string seen =
        found.encoding == Encoding::utf8 ? "UTF-8" : EncodingName(found.encoding);
    ReportMessage(Shown(name) + ": looks like " + seen + " (" + ScriptWord(found.script) +
                  "); try " + FittingConversion(found, params));
    return;
  }
  if (eightBit) WarnOfUtf8Letters(name, params, bytes, length);
}

std::string CodePointText(char32_t c) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
  unsigned char utf8[4];
  const std::size_t n = static_cast<std::size_t>(PutUtf8(c, utf8) - utf8);
  return std::string(number) + " '" + std::string(reinterpret_cast<char*>(utf8), n) + "'";
}

void ReportAfterText(const std::string& name, const ConversionParams& params,
                     const ConversionReport& report) {
  if (report.invalidBytes > 0) {
    ReportMessage(Shown(name) + ": " + std::to_string(report.invalidBytes) +
                  (report.invalidBytes == 1 ? " byte is" : " bytes are") +
                  " not UTF-8 (the first at byte " + std::to_string(report.firstInvalidOffset) +
                  "); passed through unchanged");
  }
  if (report.replaced > 0) {
    ReportMessage(Shown(name) + ": " + std::to_string(report.replaced) +
                  (report.replaced == 1 ? " character" : " characters") + " not in " +
                  EncodingName(params.to) + " written as '" + std::string(1, params.replacement) +
                  "'");
  }
  if (report.stopped) {
    ReportMessage(Shown(name) + ":" + std::to_string(report.line) + ":" +
                  std::to_string(report.column) + ": " + CodePointText(report.unmappable) +
                  " cannot be written in " + EncodingName(params.to) +
                  "; stopped (--replace writes '?' instead)");
  }
}

// A byte after which nothing is held, in every encoding: not a letter
// anywhere (YUSCII's letters on punctuation excluded), no markup.
bool IsSafeCut(unsigned char b) {
  return b == '\n' || b == '\t' || b == '\r' || (b >= 0x20 && b <= 0x3F && b != '<' && b != '>');
}

// Where a chunk may end so that the next starts afresh: just after its last
// safe byte, or 0 when it has none.
std::size_t SafeCut(const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = length; i > 0; --i) {
    if (IsSafeCut(bytes[i - 1])) return i;
  }
  return 0;
}

// Just after the last line break, or 0.
std::size_t LineCut(const unsigned char* bytes, std::size_t length) {
  const void* found = ::memrchr(bytes, '\n', length);
  if (found == nullptr) return 0;
  return static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes) + 1;
}

// Counted in one vector pass: a search for each line break costs a call
// every few dozen bytes.
std::uint64_t LinesIn(const unsigned char* bytes, std::size_t length) {
  return detail::CountByte(bytes, length, '\n');
}

// One input through the general converter. Without markup, the text is cut
// where nothing is held and the pieces are converted side by side, each on
// its own; otherwise one chunk after the other.
class CGeneralRun {
 public:
  CGeneralRun(int outFd, const std::string& outName, const ConversionRequest& request,
              CProgressLine& progress)
      : m_outFd(outFd),
        m_outName(outName),
        m_request(request),
        m_progress(progress),
        m_in(AllocateAligned(2 * kChunkSize)),
        m_out(AllocateAligned(CConverter::OutputRoom(2 * kChunkSize))) {}

  PipelineOutcome Run(const std::vector<std::string>& inputs) {
    for (const std::string& name : inputs) {
      if (m_outcome.outputFailed || m_outcome.conversionFailed) break;
      ReadInput(name);
    }
    return m_outcome;
  }

 private:
  struct Piece {
    AlignedBytes in = AllocateAligned(2 * kChunkSize);
    AlignedBytes out = AllocateAligned(CConverter::OutputRoom(2 * kChunkSize));
    std::size_t inLength = 0;
    std::size_t outLength = 0;
    std::uint64_t offset = 0;  // of its first byte in the input
    bool first = false;
    ConversionReport report;
    std::uint64_t lines = 0;
  };

  void ReadInput(const std::string& name) {
    const bool standardInput = name == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ReportFileError(name, errno);
      m_outcome.inputFailed = true;
      return;
    }
    const bool regular = IsRegular(fd);
    if (regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::size_t length = 0;
    bool more = Fill(fd, regular, name, m_in.get(), kChunkSize, length, m_outcome.inputFailed);
    ConversionParams params = m_request.params;
    if (m_request.detectSource) {
      const Detection found = DetectEncoding(m_in.get(), length);
      if (!found.sure && length > 0) {
        ReportMessage(Shown(name) + ": cannot tell the encoding (perhaps " +
                      EncodingName(found.encoding) + "); name it with --from");
        m_outcome.conversionFailed = true;
        if (!standardInput) ::close(fd);
        return;
      }
      params.from = found.encoding;
      if (m_request.targetFollowsSource) params.to = params.from;
    } else {
      WarnIfOtherEncoding(name, params, m_in.get(), length);
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const bool sideBySide = regular && more && cores > 2 && !params.tagged;
    ConversionReport total;
    if (sideBySide) {
      ConvertSideBySide(fd, regular, name, params, length, std::min(cores - 2, 6u), total);
    } else {
      ConvertInOrder(fd, regular, name, params, length, more, 0, 0, total);
    }
    ReportAfterText(name, params, total);
    if (total.stopped) m_outcome.conversionFailed = true;
    if (!standardInput) ::close(fd);
  }

  // One converter over the rest of the input, whose first length bytes are
  // in m_in already; offset and lines of what came before, for messages.
  void ConvertInOrder(int fd, bool regular, const std::string& name, const ConversionParams& params,
                      std::size_t length, bool more, std::uint64_t linesBefore,
                      std::uint64_t offsetBefore, ConversionReport& total) {
    CConverter converter(params);
    if (offsetBefore > 0) converter.ContinueText();
    for (;;) {
      std::size_t written = converter.Convert(m_in.get(), length, m_out.get());
      if (!more && !converter.Stopped()) written += converter.Finish(m_out.get() + written);
      if (!Write(m_out.get(), written)) break;
      m_progress.Advance(length);
      if (!more || converter.Stopped()) break;
      more = Fill(fd, regular, name, m_in.get(), kChunkSize, length, m_outcome.inputFailed);
    }
    const ConversionReport& report = converter.Report();
    if (report.invalidBytes > 0) {
      if (total.invalidBytes == 0) {
        total.firstInvalidOffset = offsetBefore + report.firstInvalidOffset;
      }
      total.invalidBytes += report.invalidBytes;
    }
    total.replaced += report.replaced;
    if (report.stopped) {
      total.stopped = true;
      total.unmappable = report.unmappable;
      total.line = linesBefore + report.line;
      total.column = report.column;
    }
  }

  // Pieces read in order, converted by workers, written in order by a
  // thread of its own, so that reading and writing overlap as well.
  void ConvertSideBySide(int fd, bool regular, const std::string& name,
                         const ConversionParams& params, std::size_t firstLength, unsigned workers,
                         ConversionReport& total) {
    std::vector<Piece> pieces(workers + 3);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> stage(pieces.size(), 0);  // 0 free, 1 read, 2 converted
    std::size_t nextRead = 0, nextWrite = 0;   // under lock
    bool reading = true;                       // under lock
    std::atomic<bool> stop{false};
    std::vector<std::size_t> queue;
    std::vector<std::thread> threads;
    std::uint64_t linesBefore = 0;  // the writer's until it is joined
    // Lines matter only to say where a conversion stopped.
    const bool countLines = params.unmappable == Unmappable::stop && IsEightBit(params.to);

    auto convert = [&] {
      for (;;) {
        std::size_t k;
        {
          std::unique_lock<std::mutex> guard(lock);
          changed.wait(guard, [&] { return !queue.empty() || !reading; });
          if (queue.empty()) return;
          k = queue.front();
          queue.erase(queue.begin());
        }
        Piece& piece = pieces[k];
        CConverter converter(params);
        if (!piece.first) converter.ContinueText();
        piece.outLength = converter.Convert(piece.in.get(), piece.inLength, piece.out.get());
        if (!converter.Stopped()) {
          piece.outLength += converter.Finish(piece.out.get() + piece.outLength);
        }
        piece.report = converter.Report();
        piece.lines = countLines ? LinesIn(piece.in.get(), piece.inLength) : 0;
        {
          std::lock_guard<std::mutex> guard(lock);
          stage[k] = 2;
        }
        changed.notify_all();
      }
    };
    // The oldest piece once converted, until the reading is done and every
    // piece read is written; after a stop the rest is only let go.
    auto write = [&] {
      for (;;) {
        std::size_t k;
        {
          std::unique_lock<std::mutex> guard(lock);
          changed.wait(guard, [&] {
            return stage[nextWrite % pieces.size()] == 2 || (!reading && nextWrite == nextRead);
          });
          k = nextWrite % pieces.size();
          if (stage[k] != 2) return;
        }
        Piece& piece = pieces[k];
        if (!stop) {
          if (piece.report.invalidBytes > 0) {
            if (total.invalidBytes == 0) {
              total.firstInvalidOffset = piece.offset + piece.report.firstInvalidOffset;
            }
            total.invalidBytes += piece.report.invalidBytes;
          }
          total.replaced += piece.report.replaced;
          if (!Write(piece.out.get(), piece.outLength)) stop = true;
          if (piece.report.stopped) {
            total.stopped = true;
            total.unmappable = piece.report.unmappable;
            total.line = linesBefore + piece.report.line;
            total.column = piece.report.column;
            stop = true;
          }
          linesBefore += piece.lines;
          m_progress.Advance(piece.inLength);
        }
        {
          std::lock_guard<std::mutex> guard(lock);
          stage[k] = 0;
          ++nextWrite;
        }
        changed.notify_all();
      }
    };
    auto finish = [&] {
      {
        std::lock_guard<std::mutex> guard(lock);
        reading = false;
      }
      changed.notify_all();
      for (std::thread& thread : threads) thread.join();
    };
    try {
      for (unsigned w = 0; w < workers; ++w) threads.emplace_back(convert);
      threads.emplace_back(write);
    } catch (...) {
      finish();
      throw;
    }

    // The first chunk is in m_in. A piece ends at its last safe cut (for
    // the accurate rules, which read whole words and lines: its last line
    // break); the rest waits in m_in for the next one.
    const bool accurate = params.accurate && params.change != ScriptChange::none;
    std::size_t carried = firstLength;
    std::uint64_t offset = 0;
    bool more = true;
    bool inOrder = false;  // a stretch with no safe cut: one converter from here on
    while (!stop) {
      std::size_t k;
      {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return nextRead - nextWrite < pieces.size() || stop; });
        k = nextRead % pieces.size();
      }
      if (stop) break;
      Piece& piece = pieces[k];
      std::memcpy(piece.in.get(), m_in.get(), carried);
      std::size_t length = carried;
      if (more && length < kChunkSize) {
        std::size_t got = 0;
        more = Fill(fd, regular, name, piece.in.get() + length, kChunkSize - length, got,
                    m_outcome.inputFailed);
        length += got;
      }
      const std::size_t cut = !more      ? length
                              : accurate ? LineCut(piece.in.get(), length)
                                         : SafeCut(piece.in.get(), length);
      if (cut == 0 && length > 0) {
        inOrder = true;
        std::memcpy(m_in.get(), piece.in.get(), length);
        carried = length;
        break;
      }
      carried = length - cut;
      std::memcpy(m_in.get(), piece.in.get() + cut, carried);
      piece.inLength = cut;
      piece.offset = offset;
      piece.first = offset == 0;
      offset += cut;
      {
        std::lock_guard<std::mutex> guard(lock);
        stage[k] = 1;
        queue.push_back(k);
        ++nextRead;
      }
      changed.notify_all();
      if (!more && carried == 0) break;
    }
    finish();
    if (inOrder && !stop) {
      ConvertInOrder(fd, regular, name, params, carried, more, linesBefore, offset, total);
    }
  }

  bool Write(const unsigned char* bytes, std::size_t count) {
    int error = 0;
    if (!WriteAll(m_outFd, bytes, count, error)) {
      ReportFileError(m_outName, error);
      m_outcome.outputFailed = true;
      return false;
    }
    return true;
  }

  const int m_outFd;
  const std::string m_outName;
  const ConversionRequest& m_request;
  CProgressLine& m_progress;
  AlignedBytes m_in;
  AlignedBytes m_out;
  PipelineOutcome m_outcome;
};

}  // namespace

PipelineOutcome ConvertInputs(const std::vector<std::string>& inputs, int outFd,
                              const std::string& outName, const ConversionRequest& request,
                              CProgressLine& progress) {
  PipelineOutcome outcome;
  const ConversionKind kind = request.detectSource ? -1 : LegacyKindOf(request.params);
  if (kind >= 0) {
    CPipeline pipeline(outFd, outName, kind, request.params.tagged, progress);
    const ConversionParams params = request.params;
    pipeline.m_onFirstChunk = [params](const std::string& name, const unsigned char* bytes,
                                       std::size_t length) {
      WarnIfOtherEncoding(name, params, bytes, length);
    };
    outcome = pipeline.Run(inputs);
  } else {
    CGeneralRun run(outFd, outName, request, progress);
    outcome = run.Run(inputs);
  }
  progress.End();
  return outcome;
}

PipelineOutcome ConvertInputs(const std::vector<std::string>& inputs, int outFd,
                              const std::string& outName, ConversionKind kind, bool tagged,
                              CProgressLine& progress) {
  ConversionRequest request;
  if (const ConversionEntry* entry = FindConversion(kind)) {
    request.params = ParamsOf(*entry, tagged, false);
    request.name = entry->id;
  }
  return ConvertInputs(inputs, outFd, outName, request, progress);
}

std::uint64_t TotalInputSize(const std::vector<std::string>& inputs) {
  std::uint64_t total = 0;
  for (const std::string& name : inputs) {
    struct stat status {};
    const int result = name == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(name.c_str(), &status);
    if (result != 0 || !S_ISREG(status.st_mode)) return 0;
    total += static_cast<std::uint64_t>(status.st_size);
  }
  return total;
}

}  // namespace tavrik::cli
