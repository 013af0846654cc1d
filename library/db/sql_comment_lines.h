// The removal of blank and comment lines from an SQL text (the database helpers, the query
// viewer). Kept apart from the helpers so that it builds without the dataset layer.
#pragma once

#include "platform/line_list.h"

namespace kv::lib {

// Drops every line that, trimmed, is empty; starts with "/*" and is one comment alone or
// opens a comment that does not close on it (a line with SQL after its "*/" is kept whole,
// so no condition line is lost); or starts with "(*", is longer than 4 characters and has
// its first "*)" at its end. Kept lines are stored trimmed when YesTrimLines. The result is
// the list's new line count; 0 for nil.
int SQL_DeleteCommentLines(LineList* List, bool YesTrimLines);

}  // namespace kv::lib
