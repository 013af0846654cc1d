// The bytes that message arguments take on the bus as libdbus marshals them: every value with
// its alignment padding, each variant with its type signature, texts in UTF-8 with their
// length and terminator. A message's size is what the bus refuses at its limits, and the
// service's own limit is counted the same way.
//
//   if (WireBytes(reply.arguments(), kMaxMessageBytes) > kMaxMessageBytes) ...
#pragma once

#include <QList>
#include <QVariant>
#include <cstddef>

namespace kv::app::automation {

// The size of the arguments from the start of a message body, counted until `limit` is passed
// (what lies beyond it is not read, so the count is then somewhat above the limit).
std::size_t WireBytes(const QList<QVariant>& arguments, std::size_t limit);

}  // namespace kv::app::automation
