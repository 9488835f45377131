// What a run was asked: set as it starts, read and never changed after.
#pragma once

#include <string>

#include "base/feed_settings.h"
#include "base/file_node.h"
#include "base/options.h"
#include "platform/entry_props.h"
#include "platform/form_traits.h"

namespace travo {

class RecordSink;
class ReportLayout;

struct RunAsked {
    const FormTraits* form = nullptr;  // the platform's traits, set with the platform
    const FormTraits& traits() const { return *form; }

    OptionFlags options = 0;
    std::string search_path;
    std::string master_path;
    std::string output_path;
    char fast_drive = 0;
    // The drive and directory the run started in, given back at its end.
    int start_drive = 0;
    std::string start_dir;
    PatternNode* include_list = nullptr;
    PatternNode* exclude_list = nullptr;
    PatternNode* exclude_dir_list = nullptr;
    // How the master file's reader reads ahead; the reader takes it as it is made.
    MasterFeedSettings feed_settings;
    // What a compare of entries with their own properties looks at (PropCheck).
    unsigned prop_checks = kDefaultChecks;
    // Where each record also goes, when a front end asks; null: the report only.
    RecordSink* records = nullptr;
    // The report's layout, where a front end has its own; null: the classic one.
    ReportLayout* layout = nullptr;
};

}  // namespace travo
