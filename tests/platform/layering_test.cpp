// Which folder of src/ may include which: the core reaches the outside only
// through the interface, the host knows nothing of the core above it, and
// the forms alone stand on both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct Rule {
    const char* folder;                // below src/
    bool below_too;                    // its subfolders as well
    std::vector<std::string> may_not;  // folders of src/, as an include names them
};

const std::vector<std::string> kAbove = {"base/",    "tree/", "master/",        "compare/",
                                         "console/", "run/",  "platform/host/", "frontends/"};

const Rule kRules[] = {
    // The interface: its own types, nothing of the core or of the host.
    {"platform", false, kAbove},
    // The host: the interface and itself; a type of the core it needs
    // belongs in the interface, or comes down as a value.
    {"platform/host", true, {"base/", "tree/", "master/", "compare/", "console/", "run/", "frontends/"}},
    // The core: the outside only through the interface.
    {"base", true, {"platform/host/", "frontends/"}},
    {"tree", true, {"platform/host/", "frontends/"}},
    {"master", true, {"platform/host/", "frontends/"}},
    {"compare", true, {"platform/host/", "frontends/"}},
    {"console", true, {"platform/host/", "frontends/"}},
    {"run", true, {"platform/host/", "frontends/"}},
};

// The includes of one file that name a folder the rule keeps out.
std::vector<std::string> strays(const fs::path& file, const Rule& rule) {
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    const std::string opening = "#include \"";
    while (std::getline(in, line)) {
        if (line.rfind(opening, 0) != 0) continue;
        const std::string named = line.substr(opening.size(), line.find('"', opening.size()) - opening.size());
        for (const std::string& prefix : rule.may_not)
            if (named.rfind(prefix, 0) == 0) found.push_back(file.filename().string() + ": " + named);
    }
    return found;
}

TEST(Layering, EachFolderIncludesOnlyWhatItStandsOn) {
    const fs::path src = fs::path(TRAVO_SOURCE_DIR) / "src";
    for (const Rule& rule : kRules) {
        const fs::path dir = src / rule.folder;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        std::vector<std::string> found;
        size_t files = 0;
        auto check = [&](const fs::directory_entry& e) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) return;
            ++files;
            for (std::string& s : strays(e.path(), rule)) found.push_back(std::move(s));
        };
        if (rule.below_too)
            for (const auto& e : fs::recursive_directory_iterator(dir)) check(e);
        else
            for (const auto& e : fs::directory_iterator(dir)) check(e);
        EXPECT_GT(files, 0u) << rule.folder;
        EXPECT_TRUE(found.empty()) << rule.folder << " includes what it may not:\n" << testing::PrintToString(found);
    }
}

}  // namespace
