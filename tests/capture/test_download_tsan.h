// ThreadSanitizer settings of the download test programs; include it in exactly one file of a
// program. Qt is not built with the sanitizer, so the locks inside its event queue are invisible
// to it: the allocations Qt makes and frees in its own threads are not checked, and the hand-over
// of a posted message or a queued call (made in a download thread, read and deleted by the
// user-interface thread through Qt's queue) is known to be ordered. Every other access of the
// download threads stays checked.
#pragma once

extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "race:PostWindowMessage\n"
           "race:QMetaObject::invokeMethod\n";
}
