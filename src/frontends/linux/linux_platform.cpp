/*
 * Puts together the platform for a run and decides where its report is written. One setting,
 * whether the master file is read in the OS/2 form, picks both the name traits and the name rule,
 * and the base class gets factories for the files and the process. The settings end up owned by
 * the process, where the files look them up each time a text is opened.
 */
#include "frontends/linux/linux_platform.h"

#include "frontends/linux/linux_traits.h"
#include "frontends/linux/quoting.h"
#include "frontends/linux/write_targets.h"

namespace travo::linux_cli {

namespace {
// travo's own form lists each entry's properties, and a digest where the run takes one.
host::NameRule rule_of(const Settings& s) {
    if (s.os2_master) return host::os2_name_rule();
    host::NameRule rule = linux_name_rule();
    rule.props = true;
    rule.digest = s.digest;
    return rule;
}
}  // namespace

// The second factory captures the parameter by reference and moves from it, so it may run only
// once and only during construction. The body must therefore read the process's settings, as the
// parameter is empty of them by then.
LinuxPlatform::LinuxPlatform(host::HostFs fs, Settings settings)
    : HostPlatform(
          std::move(fs), settings.os2_master ? os2_traits() : linux_traits(), rule_of(settings),
          [](host::HostFs& f, const FormTraits& traits, host::HostProcess& process) {
              // The cast relies on the factory below making a LinuxProcess.
              return std::make_unique<LinuxFiles>(f, traits, static_cast<LinuxProcess&>(process));
          },
          [&settings](host::HostFs& f, host::HostConsole& console, const FormTraits& traits) {
              return std::make_unique<LinuxProcess>(f, console, traits, std::move(settings));
          }) {
    LinuxProcess& process = linux_process();
    const Settings& s = process.settings();
    process.set_program_name("travo");
    host_console().set_shown(s.screen);
    host_console().set_help_hint("Enter travo --help for help");
    // Each write to the screen counts for the progress line.
    host_console().set_after_write([&process] { process.tick(); });
    if (s.os2_master && s.diff)
        process.tell_user("master files " + quoted(s.master) + " and " + quoted(s.new_master) +
                          " have no form line: read as travo-os2 reads them (OS/2 names, case ignored)");
    else if (s.os2_master)
        process.tell_user("master file " + quoted(s.master) +
                          " has no form line: read as travo-os2 reads it (OS/2 names, DOS wildcards, case ignored)");
}

std::unique_ptr<TextStream> LinuxFiles::open_text(const std::string& path, OpenMode mode) {
    LinuxProcess& process = process_;
    const Settings& s = process.settings();
    const bool to_stdout = s.report_to_stdout && path == kStdoutReport;
    const bool to_stream = !s.report_stream.empty() && path == s.report_dos;
    // Only writing is redirected; the same path opened in another mode goes to the OS/2 form's
    // files.
    if (mode == OpenMode::Write && (to_stdout || to_stream)) {
        int fd = 1;
        // The reason goes into report_why, from which report_failure words its message.
        if (to_stream && (fd = open_stream_target(s.report_stream, process.report_why())) < 0) return nullptr;
        return std::make_unique<TextStream>(
            std::make_unique<StreamChannel>(fd, to_stream, process.report_reader_gone(), process.report_error(),
                                            [&process] { process.clear_progress(); }),
            mode);
    }
    auto stream = Os2Files::open_text(path, mode);
    // Asked only after a failed open of the report itself, so other files leave the reason
    // untouched.
    if (!stream && mode == OpenMode::Write && !s.report_host.empty() && path == s.report_dos)
        process.report_why() = why_not_writable(s.report_host);
    return stream;
}

}  // namespace travo::linux_cli
