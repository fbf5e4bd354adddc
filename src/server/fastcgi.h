#pragma once
// FastCGI, the client's side of the wire format (version 1): records of an
// 8-byte header (version, type, request id, content length, padding length)
// and content padded to a multiple of 8; name-value pairs with 1-byte or
// 4-byte lengths; streams ended by an empty record. The preview server
// speaks it to persistent PHP processes, one request per connection at a
// time (no multiplexing). Plain functions and one reader, no Qt, no I/O.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace FastCgi {

constexpr unsigned char Version = 1;
constexpr size_t HeaderSize = 8;
constexpr size_t MaxContent = 65535;

enum RecordType : unsigned char {
  BeginRequest = 1,
  AbortRequest = 2,
  EndRequest = 3,
  Params = 4,
  Stdin = 5,
  Stdout = 6,
  Stderr = 7,
  Data = 8,
  GetValues = 9,
  GetValuesResult = 10,
  UnknownType = 11,
};

constexpr unsigned short RoleResponder = 1;
constexpr unsigned char FlagKeepConnection = 1;
constexpr unsigned char RequestComplete = 0; // END_REQUEST's protocol status

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One record with `content` (at most MaxContent bytes), padded to 8.
void appendRecord(std::string &out, RecordType type, unsigned short requestId, std::string_view content);
// BEGIN_REQUEST for the responder role; `keepConnection` asks the
// application to keep the connection open after the request.
void appendBeginRequest(std::string &out, unsigned short requestId, bool keepConnection);
// One name-value pair: lengths below 128 in one byte, others in four with
// the top bit set.
void appendNameValue(std::string &out, std::string_view name, std::string_view value);
// `data` as records of `type`, cut at MaxContent; nothing for empty data
// (an empty record ends a stream: appendStreamEnd).
void appendStream(std::string &out, RecordType type, unsigned short requestId, std::string_view data);
void appendStreamEnd(std::string &out, RecordType type, unsigned short requestId);
// Every pair as PARAMS records, then the empty one that ends them.
void appendParams(std::string &out, unsigned short requestId, const Pairs &params);

// Name-value pairs back from content; false when a length runs past the end.
bool parseNameValues(std::string_view content, Pairs &out);

struct Record
{
  RecordType type = UnknownType;
  unsigned short requestId = 0;
  std::string content;
};

// END_REQUEST's content: the application's exit status and the protocol status.
struct EndRequestBody
{
  uint32_t appStatus = 0;
  unsigned char protocolStatus = 0;
};
bool parseEndRequest(std::string_view content, EndRequestBody &body);

// Cuts a byte stream, received in any pieces, into records.
class RecordReader
{
public:
  void feed(const char *data, size_t size);
  // The next whole record. False when none is complete yet, or when the
  // stream is not FastCGI (see broken()).
  bool next(Record &record);
  // A header with another version came: nothing after it can be trusted.
  bool broken() const { return m_broken; }

private:
  std::string m_buffer;
  size_t m_offset = 0;
  bool m_broken = false;
};

} // namespace FastCgi
