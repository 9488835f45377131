/*
 * Settles the era flags first, so calendar_time is asked only about dates not already marked out
 * of range.
 */
#include "frontends/linux/entry_time_text.h"

#include "base/text_format.h"

namespace travo::linux_cli {

TimeText time_text(const EntryFacts& f) {
    if (f.era == DateEra::Before1980) return {TimeForm::Before1980, {}};
    if (f.era == DateEra::After2107) return {TimeForm::After2107, {}};
    CalendarTime t;
    // Padding keeps leading zeros: a date read as 30199 comes out as 030199.
    if (!calendar_time(f.date, f.time, f.era, t))
        return {TimeForm::AsRead, format_text("%06ld %06ld", static_cast<long>(f.date), static_cast<long>(f.time))};
    return {TimeForm::Moment,
            format_text("%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second)};
}

}  // namespace travo::linux_cli
