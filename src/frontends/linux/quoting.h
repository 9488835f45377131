// A name in a message, quoted as the shell would take it back: one line
// whatever bytes it holds, so a newline in a name cannot pass for the next
// message and a script can cut the name out again.
#pragma once

#include <string>
#include <string_view>

namespace travo::linux_cli {

// 'name' as it is; $'...' with C escapes (\n, \t, \xHH, \\, \') when it
// holds a control (C0, DEL, C1 as UTF-8 gives it), a byte that is not part
// of valid UTF-8, or a quote.
std::string quoted(std::string_view name);

}  // namespace travo::linux_cli
