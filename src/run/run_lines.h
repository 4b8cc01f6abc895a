// The lines a run sends about its own decisions: what it was asked, a refused command line, which
// of several matching adapters it took, and why a backup or a restore did nothing. The roads send
// the lines of their own steps.
#pragma once
#include "discovery/adapter_lookup.h"
#include "platform/texts.h"
#include "run/run_request.h"

// The first line of every run, before anything is started.
void TraceRunLine(const RunRequest& request);
// A refused, empty or unknown command line: the run starts the rescan and ends, and this says why.
void TraceRefusedLine(const RunRequest& request);
// More than one class subkey matched the prefix: one line names them and the one acted on.
void TraceMatches(const LookupReport& report, const HardwarePrefix& prefix, const InstanceId& id);
// A backup that found no adapter to save.
void TraceNoAdapter(const LookupReport& report, const HardwarePrefix& prefix);
// A restore that waited its 91 seconds in vain, after its last lookup ended as `last` did.
void TraceGaveUp(const LookupReport& last, const HardwarePrefix& prefix, const InstanceId& id);
// The words between the mode and the prefix that the tool does not know, into the log only.
void LogUnknownWords(const OptionWords& options);
