#pragma once

// Private to the responder's files: the contact commands, RCS, RCP and RCC to read contacts and
// their words, WCS, WCP and WCC to write them. The arguments follow the mnemonic; the readers
// take the memory as writable too, for the one signature of the dispatch table.

#include "sim/commandfields.h"
#include "sim/memory.h"

#include <string_view>

namespace sim::handler {

Outcome readContactSingle(std::string_view args, Memory& memory);
Outcome readContactPlural(std::string_view args, Memory& memory);
Outcome readContactWords(std::string_view args, Memory& memory);
Outcome writeContactSingle(std::string_view args, Memory& memory);
Outcome writeContactPlural(std::string_view args, Memory& memory);
Outcome writeContactWords(std::string_view args, Memory& memory);

} // namespace sim::handler
