/*
 * Turns requests into FastCGI bytes appended to the caller's string, and cuts received bytes back
 * into records. Outgoing data passes through appendRecord, which adds header and padding;
 * appendStream cuts longer data to fit it, and the stream stays open until appendStreamEnd. On the
 * way back RecordReader keeps unread bytes between calls: feed adds some, then next is called
 * until it returns false. Numbers of several bytes go high byte first, and are read through
 * unsigned char so that bytes above 127 do not turn negative.
 */
#include "server/fastcgi.h"

namespace FastCgi {

namespace {

void appendHeader(std::string &out, RecordType type, unsigned short requestId, size_t length, unsigned char padding)
{
  const char header[HeaderSize] = {char(Version),
                                   char(type),
                                   char(requestId >> 8),
                                   char(requestId & 0xff),
                                   char((length >> 8) & 0xff),
                                   char(length & 0xff),
                                   char(padding),
                                   0};
  out.append(header, HeaderSize);
}

// The top bit of the first byte tells the two forms apart: 127 is the single byte 7f, 300 becomes
// 80 00 01 2c.
void appendLength(std::string &out, size_t length)
{
  if (length < 128) {
    out.push_back(char(length));
    return;
  }
  out.push_back(char(((length >> 24) & 0x7f) | 0x80));
  out.push_back(char((length >> 16) & 0xff));
  out.push_back(char((length >> 8) & 0xff));
  out.push_back(char(length & 0xff));
}

// Moves `at` past the length only on success, so `at` never exceeds the content's size.
bool readLength(std::string_view content, size_t &at, size_t &length)
{
  if (at >= content.size())
    return false;
  const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(content[i])); };
  if (!(byte(at) & 0x80)) {
    length = byte(at++);
    return true;
  }
  if (at + 4 > content.size())
    return false;
  length = ((byte(at) & 0x7f) << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) | byte(at + 3);
  at += 4;
  return true;
}

} // namespace

// Content above MaxContent would lose its high bits in the two-byte length field, so longer data
// has to go through appendStream.
void appendRecord(std::string &out, RecordType type, unsigned short requestId, std::string_view content)
{
  // The outer % 8 turns a padding of 8 into 0: 13 bytes get 3, 16 bytes get none.
  const unsigned char padding = static_cast<unsigned char>((8 - content.size() % 8) % 8);
  appendHeader(out, type, requestId, content.size(), padding);
  out.append(content.data(), content.size());
  out.append(padding, '\0');
}

void appendBeginRequest(std::string &out, unsigned short requestId, bool keepConnection)
{
  const char body[8] = {char(RoleResponder >> 8), char(RoleResponder & 0xff),
                        char(keepConnection ? FlagKeepConnection : 0), 0, 0, 0, 0, 0};
  appendRecord(out, BeginRequest, requestId, std::string_view(body, sizeof body));
}

void appendNameValue(std::string &out, std::string_view name, std::string_view value)
{
  appendLength(out, name.size());
  appendLength(out, value.size());
  out.append(name.data(), name.size());
  out.append(value.data(), value.size());
}

void appendStream(std::string &out, RecordType type, unsigned short requestId, std::string_view data)
{
  for (size_t at = 0; at < data.size(); at += MaxContent)
    appendRecord(out, type, requestId, data.substr(at, MaxContent));
}

void appendStreamEnd(std::string &out, RecordType type, unsigned short requestId)
{
  appendRecord(out, type, requestId, std::string_view());
}

void appendParams(std::string &out, unsigned short requestId, const Pairs &params)
{
  std::string pairs;
  for (const auto &[name, value] : params)
    appendNameValue(pairs, name, value);
  // A pair may straddle two records: the application reads the stream whole.
  appendStream(out, Params, requestId, pairs);
  appendStreamEnd(out, Params, requestId);
}

// Pairs read before a bad length stay in `out`. Two 31-bit lengths cannot overflow the sum, so the
// check against the bytes left holds.
bool parseNameValues(std::string_view content, Pairs &out)
{
  size_t at = 0;
  while (at < content.size()) {
    size_t nameLength = 0;
    size_t valueLength = 0;
    if (!readLength(content, at, nameLength) || !readLength(content, at, valueLength) ||
        nameLength + valueLength > content.size() - at)
      return false;
    out.emplace_back(std::string(content.substr(at, nameLength)),
                     std::string(content.substr(at + nameLength, valueLength)));
    at += nameLength + valueLength;
  }
  return true;
}

bool parseEndRequest(std::string_view content, EndRequestBody &body)
{
  if (content.size() < 8)
    return false;
  const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(content[i])); };
  body.appStatus = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
  body.protocolStatus = static_cast<unsigned char>(content[4]);
  return true;
}

void RecordReader::feed(const char *data, size_t size)
{
  // What was read already goes once it is a good part of the buffer.
  if (m_offset > 0 && m_offset * 2 >= m_buffer.size()) {
    // Erasing only when at least half is read keeps the copying down: with 100 bytes buffered, an
    // offset of 40 stays and one of 50 is erased.
    m_buffer.erase(0, m_offset);
    m_offset = 0;
  }
  m_buffer.append(data, size);
}

// Consumes nothing until header, content and padding are all there, so a partial record waits for
// the next feed. Once broken, it stays so.
bool RecordReader::next(Record &record)
{
  if (m_broken || m_buffer.size() - m_offset < HeaderSize)
    return false;
  const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(m_buffer[m_offset + i])); };
  if (byte(0) != Version) {
    m_broken = true;
    return false;
  }
  const size_t length = (byte(4) << 8) | byte(5);
  const size_t total = HeaderSize + length + byte(6);
  if (m_buffer.size() - m_offset < total)
    return false;
  // The type byte is not checked here: a value outside the enum reaches the caller, which has to
  // expect it.
  record.type = static_cast<RecordType>(byte(1));
  record.requestId = static_cast<unsigned short>((byte(2) << 8) | byte(3));
  record.content.assign(m_buffer, m_offset + HeaderSize, length);
  m_offset += total;
  if (m_offset == m_buffer.size()) {
    m_buffer.clear();
    m_offset = 0;
  }
  return true;
}

} // namespace FastCgi
