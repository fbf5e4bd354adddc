#include "search/ripgrepjson.h"

#include <QFile>
#include <QStringDecoder>

#include <simdjson.h>

#include <algorithm>
#include <string_view>

namespace ondemand = simdjson::ondemand;

struct RipgrepJsonReader::Parser
{
  ondemand::parser parser;
};

namespace {

// ripgrep's "arbitrary data": {"text": "..."} (UTF-8) or {"bytes": "<base64>"}.
struct Data
{
  bool isText = true;
  QByteArray bytes;
};

std::optional<Data> readData(ondemand::value value)
{
  ondemand::object object;
  if (value.get_object().get(object))
    return std::nullopt;
  for (auto field : object) {
    std::string_view key;
    std::string_view text;
    if (field.unescaped_key().get(key) || field.value().get_string().get(text))
      return std::nullopt;
    if (key == "text")
      return Data{true, QByteArray(text.data(), qsizetype(text.size()))};
    if (key == "bytes")
      return Data{false, QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size())))};
  }
  return std::nullopt;
}

std::optional<QString> readPath(ondemand::value value)
{
  const std::optional<Data> path = readData(value);
  if (!path)
    return std::nullopt;
  return path->isText ? QString::fromUtf8(path->bytes) : QFile::decodeName(path->bytes);
}

// stats.matches of an "end" or "summary" message.
qint64 readMatchCount(ondemand::value stats)
{
  ondemand::object object;
  if (stats.get_object().get(object))
    return 0;
  int64_t matches = 0;
  if (object["matches"].get_int64().get(matches))
    return 0;
  return matches;
}

// UTF-8 text (ripgrep's "text" is valid UTF-8) and byte offsets into it, in
// order: the text and the offsets in UTF-16 units.
QString decodeText(const QByteArray &bytes, const QList<qsizetype> &byteOffsets, QList<qsizetype> *units)
{
  qsizetype byte = 0;
  qsizetype unit = 0;
  for (qsizetype wanted : byteOffsets) {
    wanted = std::clamp<qsizetype>(wanted, byte, bytes.size());
    for (; byte < wanted; ++byte) {
      const uchar b = uchar(bytes.at(byte));
      unit += (b & 0xC0) != 0x80; // a character starts here
      unit += b >= 0xF0;          // one outside the BMP takes two units
    }
    units->append(unit);
  }
  return QString::fromUtf8(bytes);
}

// Bytes that are not UTF-8: decoded with replacement characters, piece by
// piece between the offsets (the decoder keeps its state across pieces, so
// the text is the same as decoded whole).
QString decodeBytes(const QByteArray &bytes, const QList<qsizetype> &byteOffsets, QList<qsizetype> *units)
{
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text;
  qsizetype done = 0;
  for (qsizetype wanted : byteOffsets) {
    wanted = std::clamp<qsizetype>(wanted, done, bytes.size());
    text += decoder.decode(QByteArrayView(bytes).sliced(done, wanted - done));
    done = wanted;
    units->append(text.size());
  }
  text += decoder.decode(QByteArrayView(bytes).sliced(done));
  return text;
}

bool readSubmatches(ondemand::value value, QList<qsizetype> *byteOffsets)
{
  ondemand::array array;
  if (value.get_array().get(array))
    return false;
  int64_t last = 0;
  for (auto element : array) {
    ondemand::object submatch;
    if (element.get_object().get(submatch))
      return false;
    int64_t start = 0;
    int64_t end = 0;
    for (auto field : submatch) {
      std::string_view key;
      if (field.unescaped_key().get(key))
        return false;
      if (key == "start" && field.value().get_int64().get(start))
        return false;
      if (key == "end" && field.value().get_int64().get(end))
        return false;
    }
    // Kept in order, so that one pass over the line finds them all.
    start = std::max(last, start);
    end = std::max(start, end);
    byteOffsets->append(qsizetype(start));
    byteOffsets->append(qsizetype(end));
    last = end;
  }
  return true;
}

using Message = RipgrepJsonReader::Message;

// The fields of a message's data that we use: "path" (all), "lines",
// "line_number" and "submatches" (match), "binary_offset" and "stats" (end).
bool readFields(ondemand::object data, Message *message)
{
  bool havePath = false;
  std::optional<Data> lines;
  QList<qsizetype> byteOffsets;
  for (auto field : data) {
    std::string_view key;
    if (field.unescaped_key().get(key))
      return false;
    ondemand::value value;
    if (field.value().get(value))
      return false;
    if (key == "path") {
      std::optional<QString> path = readPath(value);
      if (!path)
        return false;
      message->path = *path;
      havePath = true;
    } else if (key == "lines") {
      lines = readData(value);
      if (!lines)
        return false;
    } else if (key == "line_number") {
      int64_t number = 0;
      if (value.get_int64().get(number))
        return false;
      message->lineNumber = int(number);
    } else if (key == "submatches") {
      if (!readSubmatches(value, &byteOffsets))
        return false;
    } else if (key == "binary_offset") {
      ondemand::json_type type;
      if (value.type().get(type))
        return false;
      message->binary = type != ondemand::json_type::null;
    } else if (key == "stats") {
      message->matches = readMatchCount(value);
    }
  }
  if (!havePath)
    return false;
  if (message->type != Message::Type::Match)
    return true;
  if (!lines)
    return false;
  QList<qsizetype> units;
  units.reserve(byteOffsets.size());
  message->line = lines->isText ? decodeText(lines->bytes, byteOffsets, &units)
                                : decodeBytes(lines->bytes, byteOffsets, &units);
  // The line break is not part of the line, nor of a match.
  if (message->line.endsWith(QLatin1Char('\n')))
    message->line.chop(1);
  if (message->line.endsWith(QLatin1Char('\r')))
    message->line.chop(1);
  for (qsizetype i = 0; i + 1 < units.size(); i += 2)
    message->submatches.append({std::min(units.at(i), message->line.size()),
                                std::min(units.at(i + 1), message->line.size())});
  return true;
}

} // namespace

RipgrepJsonReader::RipgrepJsonReader() : m_parser(std::make_unique<Parser>()) {}

RipgrepJsonReader::~RipgrepJsonReader() = default;

std::optional<RipgrepJsonReader::Message> RipgrepJsonReader::parse(const char *line, qsizetype length,
                                                                    qsizetype capacity)
{
  ondemand::document document;
  if (m_parser->parser.iterate(simdjson::padded_string_view(line, size_t(length), size_t(capacity))).get(document))
    return std::nullopt;
  ondemand::object root;
  if (document.get_object().get(root))
    return std::nullopt;
  // "type" comes first, except in the summary, whose "data" comes first.
  Message message;
  std::string_view type;
  bool read = false;
  for (auto field : root) {
    std::string_view key;
    if (field.unescaped_key().get(key))
      return std::nullopt;
    if (key == "type") {
      if (field.value().get_string().get(type))
        return std::nullopt;
      continue;
    }
    if (key != "data")
      continue;
    ondemand::object data;
    if (field.value().get_object().get(data))
      return std::nullopt;
    if (type.empty() || type == "summary") {
      message.type = Message::Type::Summary;
      ondemand::value stats;
      if (!data["stats"].get(stats))
        message.matches = readMatchCount(stats);
      read = true;
    } else if (type == "match" || type == "begin" || type == "end") {
      message.type = type == "match" ? Message::Type::Match
                     : type == "begin" ? Message::Type::Begin
                                       : Message::Type::End;
      read = readFields(data, &message);
    } else {
      return std::nullopt; // context lines and kinds we do not ask for
    }
    if (!read)
      return std::nullopt;
  }
  if (!read || (message.type == Message::Type::Summary && type != "summary"))
    return std::nullopt;
  return message;
}

QList<RipgrepJsonReader::Message> RipgrepJsonReader::read(QByteArrayView bytes)
{
  QList<Message> messages;
  m_pending.append(bytes);
  // The parser reads a little past the end of what it parses.
  m_pending.reserve(m_pending.size() + qsizetype(simdjson::SIMDJSON_PADDING));
  const char *data = m_pending.constData();
  const qsizetype capacity = m_pending.capacity();
  qsizetype lineStart = 0;
  qsizetype newline = m_pending.indexOf('\n', m_scanned);
  while (newline >= 0) {
    const qsizetype length = newline - lineStart;
    if (!QByteArrayView(data + lineStart, length).trimmed().isEmpty()) {
      if (std::optional<Message> message = parse(data + lineStart, length, capacity - lineStart))
        messages.append(std::move(*message));
      else
        ++m_skipped;
    }
    lineStart = newline + 1;
    newline = m_pending.indexOf('\n', lineStart);
  }
  m_pending.remove(0, lineStart);
  m_scanned = m_pending.size();
  return messages;
}
