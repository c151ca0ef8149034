// Resources compiled into the program, looked up by type and integer id.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace toolkit {

// Registers an embedded resource (called from static initialisers of generated code).
// The bytes must stay valid for the life of the process. A later registration of the
// same type and id replaces the earlier one.
void RegisterResource(std::string_view type, int id, const unsigned char* data, size_t size);

// Returns the bytes of a registered resource, or an empty span.
std::span<const unsigned char> FindResource(std::string_view type, int id);

}  // namespace toolkit
