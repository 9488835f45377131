// The two master files of a diff and the listings read from them. The
// functions of read_master.h read the run's master file; a diff makes each
// of its two files the run's in turn, so both are read by the one reader a
// compare uses, errors and all, and an error names the file it was met in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "master/master_reader.h"
#include "master/read_master.h"

namespace travo {

class DiffSides {
public:
    enum Which { Old = 0, New = 1 };
    DiffSides(RunAsked& asked, RunHeld& held) : asked_(asked), held_(held) {}
    ~DiffSides();
    DiffSides(const DiffSides&) = delete;
    DiffSides& operator=(const DiffSides&) = delete;

    // Makes side w's file the run's master file (held.master_fp, its reader
    // and asked.master_path); the other side's waits where it stood. The side
    // last made the run's stays so when the sides go.
    void use(Which w);
    // Names side w's file, before it is opened.
    void name(Which w, std::string path);
    const RunAsked& asked() const { return asked_; }
    RunHeld& held() { return held_; }

private:
    struct Slot {
        std::unique_ptr<TextStream> fp;
        std::unique_ptr<MasterReader, void (*)(MasterReader*)> reader{nullptr, nullptr};
        std::string path;
    };
    void swap_in(Slot& s);
    RunAsked& asked_;
    RunHeld& held_;
    Slot slots_[2];
    int active_ = -1;
};

// One entry of a listing, and where its own listing is: still in its file
// right after it, or held in memory, read past so that its file could go on.
struct DiffEntry {
    std::string name;  // as recorded (shade form)
    MasterEntry m;
    bool nests = false;      // a listing of its own follows it
    bool in_stream = false;  // that listing is still unread in the file
    bool left_out = false;   // held: the listing is marked left out
    std::vector<DiffEntry> below;
};

// One listing of one side, read entry by entry.
class DiffCursor {
public:
    // The listing that side w's file holds next; its left-out mark is read.
    static DiffCursor stream(DiffSides& sides, DiffSides::Which w);
    // The listing of e, an entry that nests, read from where it is.
    DiffCursor below(DiffEntry& e);
    // The create could not read this directory.
    bool left_out() const { return left_out_; }
    // False at the end of the listing. A file that ends before its end
    // marker is damaged: a diff cannot tell what the rest held.
    bool next(DiffEntry& e);
    // Reads e's listing, still in the file, into e.below. dir: e's path.
    void hold(DiffEntry& e, const std::string& dir);

private:
    DiffCursor(DiffSides& sides, DiffSides::Which w) : sides_(&sides), which_(w) {}
    DiffSides* sides_;
    DiffSides::Which which_;
    std::vector<DiffEntry>* held_ = nullptr;  // null: read from the file
    size_t at_ = 0;
    bool left_out_ = false;
};

}  // namespace travo
