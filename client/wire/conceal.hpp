#pragma once
// Failure messages without the input's content: what was found is named by its kind alone.
// Records that carry secrets use this for every failure (see ConcealedRecord in codec.hpp).

#include <string>

namespace qm::wire {

// Rewrites, in place, the found value of an "invalid type" or "invalid value" message
// ("string \"abc\"" and "integer `5`" become "string" and "integer"), the name in an
// "unknown variant" message and the character in a UUID parser's message. Other messages
// quote no input and stay as they are.
void conceal_found_text(std::string& message);

}  // namespace qm::wire
