// The boundary between the toolkit and the program's handlers.
//
// Every call from the toolkit into program code (a click, a key, a timer, a
// menu command, a socket reply) goes through Guarded: an exception that
// escapes the handler is handed to the application's UnhandledException
// event instead of unwinding through the toolkit, and once the application
// has ended nothing runs any more. Calls from program code into controls
// (assigning a value that raises a change event) are not guarded: their
// exceptions travel back to the caller as usual.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace ui {

// Hands an escaped exception to the application (see Application).
void ReportUnhandledException(std::exception_ptr error);
// True once the application has ended (quit or an unhandled exception).
bool ApplicationEnded();

template <class F> auto Guarded(F&& f) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if (ApplicationEnded()) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    try {
        return std::forward<F>(f)();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
    if constexpr (!std::is_void_v<R>)
        return R{};
}

}  // namespace ui
