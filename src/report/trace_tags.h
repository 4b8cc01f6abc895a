// The tags the tool's trace lines begin with: the words a viewer, an installer's log reader and
// the tests look for. They are macros so that a tag joins the literal format it begins, which the
// format check (-Wformat) must be able to read.
#pragma once

#define TAG_RUN "[Run]"
#define TAG_CREATE_PROCESS "[CreateProcess]"
#define TAG_CREATED "[Created]"
#define TAG_REDIRECTION "[Redirection]"
#define TAG_LOG "[Log]"
#define TAG_OPTIONS "[Options]"
#define TAG_STATUS "[Status]"

#define TAG_REFUSED "[Refused]"
#define TAG_NO_ADAPTER "[No adapter]"
#define TAG_LOOKUP_FAILED "[Lookup failed]"
#define TAG_UNSUPPORTED "[Unsupported]"
#define TAG_NO_PROFILES "[No profiles]"
#define TAG_NOT_SAVED "[Not saved]"
#define TAG_GAVE_UP "[Gave up]"
#define TAG_INCOMPLETE "[Incomplete]"
#define TAG_TIMEOUT "[Timeout]"
#define TAG_WAIT "[Wait]"
#define TAG_EXIT_CODE "[Exit code]"
#define TAG_WZC_BACKUP "[WZC backup]"
#define TAG_WZC_RESTORE "[WZC restore]"
#define TAG_ORDER "[Order]"
#define TAG_ORDER_FAILED "[Order failed]"
#define TAG_BUSY "[Busy]"
#define TAG_LOCK "[Lock]"
#define TAG_NOT_CHECKED "[Not checked]"
#define TAG_NOT_ADDED "[Not added]"
#define TAG_DEVICE "[Device]"
#define TAG_ADAPTERS "[Adapters]"

// The tags of lines that say why a run's status is not 0: each is paired with its codes in the
// README's table, and a run that ends on none of them did its work.
const char* const STATUS_TAGS[] = {TAG_REFUSED,     TAG_NO_ADAPTER,   TAG_LOOKUP_FAILED, TAG_UNSUPPORTED,
                                   TAG_NO_PROFILES, TAG_NOT_SAVED,    TAG_GAVE_UP,       TAG_INCOMPLETE,
                                   TAG_TIMEOUT,     TAG_WAIT,         TAG_EXIT_CODE,     TAG_WZC_BACKUP,
                                   TAG_WZC_RESTORE, TAG_ORDER_FAILED, TAG_BUSY,          TAG_DEVICE};
// The tags of lines that tell what a run does without deciding its status.
const char* const OTHER_TAGS[] = {TAG_RUN,  TAG_CREATE_PROCESS, TAG_CREATED,   TAG_REDIRECTION,
                                  TAG_LOG,  TAG_OPTIONS,        TAG_STATUS,    TAG_ORDER,
                                  TAG_LOCK, TAG_NOT_CHECKED,    TAG_NOT_ADDED, TAG_ADAPTERS};
