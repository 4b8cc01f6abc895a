// A run's own lines. An uninstall follows whatever the tool did, and the tool shows nothing, so
// the trace (and the log) is the one place an installer's author learns why a run did nothing.
#include "run/run_lines.h"

#include "report/trace.h"
#include "report/trace_tags.h"
#include "run/cmdline.h"

// The code is the one Windows reported, so "16, /newer" shows why a newer Windows takes the road
// of 6.1.
void TraceRunLine(const RunRequest& request) {
    OsCode reported = request.windows;
    if (request.verdict != LineVerdict::Taken) {
        TraceLine(TAG_RUN "refused command line, version code %d", static_cast<int>(reported));
        return;
    }
    const char* newer = request.newer ? ", /newer" : "";
    if (ModeIs(request.mode, "/b") || ModeIs(request.mode, "/r")) {
        TraceLine(TAG_RUN "%s, version code %d%s, prefix %s", ModeIs(request.mode, "/b") ? "backup" : "restore",
                  static_cast<int>(reported), newer, request.prefix.text);
    } else {
        TraceLine(TAG_RUN "mode \"%s\", version code %d%s, prefix %s", request.mode.text, static_cast<int>(reported),
                  newer, request.prefix.text);
    }
}

void TraceRefusedLine(const RunRequest& request) {
    switch (request.verdict) {
    case LineVerdict::Empty:
        TraceLine(TAG_REFUSED "command line: it is empty");
        break;
    case LineVerdict::TooLong:
        TraceLine(TAG_REFUSED "command line: it is longer than 259 characters");
        break;
    case LineVerdict::NoBlank:
        TraceLine(TAG_REFUSED "command line: it has no blank, so no prefix follows the mode");
        break;
    case LineVerdict::EmptyPrefix:
        TraceLine(TAG_REFUSED "command line: it ends in a blank, so the prefix is empty");
        break;
    case LineVerdict::Taken:
        TraceLine(TAG_REFUSED "command line: the mode \"%s\" is neither /b nor /r", request.mode.text);
        break;
    }
}

// The adapter has left instances behind (another port, an earlier install): one line a run.
void TraceMatches(const LookupReport& report, const HardwarePrefix& prefix, const InstanceId& id) {
    if (report.matches < 2) return;
    TraceLine(TAG_ADAPTERS "%d adapters match %s: %s; taken: %s, %s", report.matches, prefix.text, report.matched,
              id.text, report.opens ? "whose device opens" : "the first, as no device opens");
}

void TraceNoAdapter(const LookupReport& report, const HardwarePrefix& prefix) {
    switch (report.outcome) {
    case LookupOutcome::Failed:
        TraceLine(TAG_LOOKUP_FAILED "the adapter lookup failed with error %lu; nothing was saved",
                  static_cast<unsigned long>(report.error));
        break;
    case LookupOutcome::NoInstanceId:
        TraceLine(TAG_NO_ADAPTER "the adapter matching %s has no instance ID yet; nothing was saved", prefix.text);
        break;
    default:
        TraceLine(TAG_NO_ADAPTER "no adapter matches %s; nothing was saved", prefix.text);
        break;
    }
}

// The line says what the restore was still waiting for.
void TraceGaveUp(const LookupReport& last, const HardwarePrefix& prefix, const InstanceId& id) {
    if (last.outcome == LookupOutcome::Found) TraceMatches(last, prefix, id);
    const char* nothing = "; nothing was restored";
    switch (last.outcome) {
    case LookupOutcome::Found:
        TraceLine(TAG_GAVE_UP "the adapter's device did not open within 91 s%s", nothing);
        break;
    case LookupOutcome::Failed:
        TraceLine(TAG_GAVE_UP "the adapter lookup still failed after 91 s, with error %lu%s",
                  static_cast<unsigned long>(last.error), nothing);
        break;
    case LookupOutcome::NoInstanceId:
        TraceLine(TAG_GAVE_UP "the adapter matching %s had no instance ID within 91 s%s", prefix.text, nothing);
        break;
    case LookupOutcome::NoMatch:
        TraceLine(TAG_GAVE_UP "no adapter matched %s within 91 s%s", prefix.text, nothing);
        break;
    }
}

// Only in the log: the viewer's lines stay what they were before the option words existed.
void LogUnknownWords(const OptionWords& options) {
    if (options.unknown[0] == '\0') return;
    char line[TRACE_TEXT_BYTES];
    FormatTrace(line, TAG_OPTIONS "words not known, ignored:%s%s", options.unknown, options.more ? " ..." : "");
    LogOnly(line);
}
