// What differs between the forms: a plain record the form fills once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace travo {

// What differs between the forms, decided once by the form.
struct FormTraits {
    const char* tag;           // "(DOS) " or "(OS/2)", always six characters
    size_t name_limit;         // longest entry name the form lists
    size_t pattern_limit;      // longest list item
    size_t temp_name_size;     // size of a temporary-name field, NUL included
    int drive_base;            // number of drive A: 0 or 1
    size_t path_limit;         // longest path a path field holds
    bool saved_attr_replaced;  // the colour restored at exit is the one the box replaced
    bool clear_whole_screen;   // clearing ignores the text window
    bool paths_as_typed;       // command-line paths keep their case: the host tells "Pod" from "pod"
    // The text attribute that setting colour 0 to 15 gives over the current one.
    uint8_t (*text_attr)(uint8_t current, int color);
    const char* program;  // the executable's name, for --version and host messages
    // Names pair only as spelt, and patterns see them as spelt: a form whose
    // names are the host's bytes, case and all.
    bool case_sensitive = false;
    // Whether a name matches a list pattern, both as the master file spells
    // them; null for the system's own wildcards.
    bool (*match)(const char* name, const char* pattern) = nullptr;
    // The form a master file names on its form line, where the form writes
    // one; null for the system's format, which has none. A master file is
    // read only by the form it names.
    const char* master_form = nullptr;
    // Whether the form records each entry's own properties (type,
    // permissions, owner, nanosecond time, link, digest) in its masters.
    bool records_props = false;
    // Whether a name as a master file holds it is one the form writes; null
    // where any token is a name.
    bool (*name_ok)(std::string_view name) = nullptr;
};

}  // namespace travo
