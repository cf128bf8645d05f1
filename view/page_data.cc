/*
 * Packs the drawing and the moves into bytes, turns bytes into base64 and back, and writes JSON
 * strings and numbers. Coordinates are first rounded to whole steps and then stored as differences
 * in variable-length integers, so short motions take few bytes; as the rounded values are
 * subtracted, rounding errors do not add up along a run. A full run stands by itself, but a
 * continuation needs the run before it in the same bytes, so the order of appending matters. The
 * decoders add the differences up again and stop at the first record that does not read
 * completely.
 */
#include "view/page_data.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace view {
namespace {

constexpr double STEPS_PER_UNIT = 1000;
constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes seven bits a byte, the lowest first, with the high bit set while more follow: 300 becomes
// 0xAC 0x02. Zero takes one byte.
void putVarint(std::uint64_t v, std::string& bytes) {
  while (v >= 0x80) {
    bytes.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  bytes.push_back(static_cast<char>(v));
}

void putSigned(std::int64_t v, std::string& bytes) {
  // Folds the sign into the lowest bit so that small negative numbers stay short too: 0, -1, 1, -2
  // become 0, 1, 2, 3. The left shift is done unsigned, where it cannot overflow.
  putVarint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63), bytes);
}

// Thousandths, kept within what the page's doubles hold exactly.
std::int64_t quantise(double v) {
  double q = std::round(v * STEPS_PER_UNIT);
  // Written as a negation so that NaN lands here as well and becomes 0; infinities end at the
  // limits. 4e15 lies below 2^53, up to which a double holds every integer.
  if (!(q > -4e15)) return q != q ? 0 : static_cast<std::int64_t>(-4e15);
  if (q > 4e15) return static_cast<std::int64_t>(4e15);
  return static_cast<std::int64_t>(q);
}

std::uint64_t tenths(double percent) {
  double t = std::round(percent * 10);
  // 33.33 percent becomes 333. Negative, NaN and huge values become 0, as converting them could be
  // undefined.
  return t >= 0 && t < 1e9 ? static_cast<std::uint64_t>(t) : 0;
}

bool getVarint(std::string_view bytes, std::size_t& at, std::uint64_t& v) {
  v = 0;
  // The limit on the shift ends an overlong number after ten bytes. On failure `at` has already
  // moved, so callers stop reading rather than try again.
  for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
    auto byte = static_cast<unsigned char>(bytes[at++]);
    v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

bool getSigned(std::string_view bytes, std::size_t& at, std::int64_t& v) {
  std::uint64_t u;
  if (!getVarint(bytes, at, u)) return false;
  // Undoes putSigned: 3 gives 1 ^ -1, which is -2.
  v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
  return true;
}

}  // namespace

void encodeRun(const RunStyle& style, const std::vector<Point>& points, std::string& bytes) {
  // Bit 2 stays clear here, as it marks a continuation; an extrusion with a lowered feed is 5.
  putVarint((style.extrusion ? 1 : 0) | (style.turnLowered ? 4 : 0), bytes);
  putVarint(tenths(style.speedFactor), bytes);
  putVarint(tenths(style.flowFactor), bytes);
  // Both shifts make the smallest value 0. A band below -SPEED_BAND_LIMIT would wrap to a huge
  // unsigned number.
  putVarint(static_cast<std::uint64_t>(style.speedBand + SPEED_BAND_LIMIT), bytes);
  putVarint(static_cast<std::uint64_t>(style.feature + 1), bytes);
  putVarint(points.size(), bytes);
  std::int64_t x = 0, y = 0;
  for (const Point& p : points) {
    std::int64_t qx = quantise(p.x), qy = quantise(p.y);
    putSigned(qx - x, bytes);
    putSigned(qy - y, bytes);
    x = qx;
    y = qy;
  }
}

void encodeContinuation(const RunStyle& style, const std::vector<Point>& points, std::string& bytes) {
  // The lowered-feed bit is not written: decodeRuns takes that, the factors and the feature from
  // the run before.
  putVarint(style.extrusion ? 3 : 2, bytes);
  putVarint(static_cast<std::uint64_t>(style.speedBand + SPEED_BAND_LIMIT), bytes);
  putVarint(points.empty() ? 0 : points.size() - 1, bytes);
  // The first point is left out, so it must round to the same steps as the last point of the run
  // before; otherwise the whole continuation is shifted when read.
  for (std::size_t i = 1; i < points.size(); ++i) {
    putSigned(quantise(points[i].x) - quantise(points[i - 1].x), bytes);
    putSigned(quantise(points[i].y) - quantise(points[i - 1].y), bytes);
  }
}

void encodeMove(const MoveEnd& move, MoveEnd& last, std::string& bytes) {
  putVarint((move.line - last.line) << 1 | (move.extrusion ? 1 : 0), bytes);
  putSigned(quantise(move.radius) - quantise(last.radius), bytes);
  putSigned(quantise(move.angle) - quantise(last.angle), bytes);
  last = move;
}

std::vector<MoveEnd> decodeMoves(std::string_view bytes) {
  std::vector<MoveEnd> moves;
  std::size_t at = 0;
  std::uint64_t line = 0;
  std::int64_t radius = 0, angle = 0;
  for (std::uint64_t word; getVarint(bytes, at, word);) {
    std::int64_t dr, da;
    if (!getSigned(bytes, at, dr) || !getSigned(bytes, at, da)) break;
    line += word >> 1;
    radius += dr;
    angle += da;
    moves.push_back({line, radius / STEPS_PER_UNIT, angle / STEPS_PER_UNIT, (word & 1) == 1});
  }
  return moves;
}

std::vector<DecodedRun> decodeRuns(std::string_view bytes) {
  std::vector<DecodedRun> runs;
  std::size_t at = 0;
  std::int64_t x = 0, y = 0;  // the last point, in steps
  while (at < bytes.size()) {
    std::uint64_t kind, speed = 0, flow = 0, band, feature = 0, count;
    if (!getVarint(bytes, at, kind)) break;
    const bool continues = (kind & 2) != 0;
    // A continuation needs a point to go on from, so reading stops when there is none.
    if (continues && (runs.empty() || runs.back().points.empty())) break;
    if (!continues && (!getVarint(bytes, at, speed) || !getVarint(bytes, at, flow))) break;
    if (!getVarint(bytes, at, band) || (!continues && !getVarint(bytes, at, feature)) ||
        !getVarint(bytes, at, count))
      break;
    DecodedRun run;
    run.style = continues ? runs.back().style : RunStyle{(kind & 1) != 0, speed / 10.0, flow / 10.0};
    run.style.extrusion = (kind & 1) != 0;
    if (!continues) run.style.turnLowered = (kind & 4) != 0;
    run.style.speedBand = static_cast<int>(band) - SPEED_BAND_LIMIT;
    if (!continues) run.style.feature = static_cast<int>(feature) - 1;
    // For a continuation x and y keep their sums in whole steps, so the next difference applies
    // exactly; a full run counts from the origin again.
    if (continues)
      run.points.push_back(runs.back().points.back());
    else
      x = y = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::int64_t dx, dy;
      // Leaves both loops, so a run cut short is dropped while the complete ones before it are
      // returned.
      if (!getSigned(bytes, at, dx) || !getSigned(bytes, at, dy)) return runs;
      x += dx;
      y += dy;
      run.points.push_back({x / STEPS_PER_UNIT, y / STEPS_PER_UNIT});
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

std::string base64(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                      static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(BASE64[(v >> shift) & 63]);
  }
  // One or two bytes are left over and are padded to four characters: "M" fills two of them,
  // giving "TQ==".
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text.push_back(BASE64[(v >> 18) & 63]);
    text.push_back(BASE64[(v >> 12) & 63]);
    text.push_back(i + 1 < bytes.size() ? BASE64[(v >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

std::string fromBase64(std::string_view text) {
  std::string bytes;
  std::uint32_t v = 0;
  int bits = 0;
  for (char c : text) {
    const char* at = std::char_traits<char>::find(BASE64, 64, c);
    // Characters outside the alphabet are skipped, the "=" padding among them. Bits left at the
    // end that make no whole byte are dropped: "TQ" holds 12 bits and gives one byte.
    if (at == nullptr) continue;
    v = v << 6 | static_cast<std::uint32_t>(at - BASE64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((v >> bits) & 0xff));
    }
  }
  return bytes;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  // Read as unsigned, since UTF-8 bytes from 0x80 up could be negative as plain char and be taken
  // for control characters.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
      // Escaped so that no "</script>" nor control byte reaches the page.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + '"';
}

std::string jsonNumber(double value) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(value)) return "0";
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "0";
}

}  // namespace view
