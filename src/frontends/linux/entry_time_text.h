// A recorded or listed date and time as travo's report and its JSON give
// it: a moment in ISO 8601 local time, or, where it names none, what was
// read, in a form that says so.
#pragma once

#include <string>

#include "compare/records.h"

namespace travo::linux_cli {

enum class TimeForm {
    Moment,      // text: 2027-01-03T10:20:30
    AsRead,      // a master file's digits that name no moment; text: "DDMMYY HHMMSS"
    Before1980,  // the tree's time lay outside what a listing holds
    After2107,
};

struct TimeText {
    TimeForm form = TimeForm::Moment;
    std::string text;
};

TimeText time_text(const EntryFacts& f);

}  // namespace travo::linux_cli
