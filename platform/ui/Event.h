// Named events of controls.
//
// A control declares each of its events as a member
//     ui::Event<void()> Action{this, "Action"};
// which registers it by name with the control, so a window can bind a
// handler to it by name ("splitButton" + "_" + "Action"). Raising an event
// with no handler bound does nothing and returns the result type's default
// (false for bool).
#pragma once

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ui {

class EventHost;

class EventBase {
public:
    EventBase(EventHost* host, const char* name);
    virtual ~EventBase() = default;
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    const std::string& Name() const { return name_; }
    virtual bool Bound() const = 0;
    // Binds a handler held as std::function of the event's exact signature;
    // false (and nothing bound) when the handler has another signature.
    virtual bool BindAny(const std::any& handler) = 0;

private:
    std::string name_;
};

class EventHost {
public:
    EventHost() = default;
    EventHost(const EventHost&) = delete;
    EventHost& operator=(const EventHost&) = delete;

    const std::vector<EventBase*>& Events() const { return events_; }
    EventBase* FindEvent(std::string_view name) const;

private:
    friend class EventBase;
    std::vector<EventBase*> events_;
};

template <class Signature> class Event;

template <class R, class... Args> class Event<R(Args...)> : public EventBase {
public:
    using Handler = std::function<R(Args...)>;
    using EventBase::EventBase;

    void Bind(Handler handler) { handler_ = std::move(handler); }
    bool Bound() const override { return static_cast<bool>(handler_); }
    bool BindAny(const std::any& handler) override
    {
        if (const auto* h = std::any_cast<Handler>(&handler)) {
            handler_ = *h;
            return true;
        }
        return false;
    }

    R Raise(Args... args) const
    {
        if (!handler_) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return handler_(std::forward<Args>(args)...);
    }

private:
    Handler handler_;
};

inline EventBase::EventBase(EventHost* host, const char* name) : name_(name) { host->events_.push_back(this); }

inline EventBase* EventHost::FindEvent(std::string_view name) const
{
    for (EventBase* e : events_)
        if (e->Name() == name)
            return e;
    return nullptr;
}

}  // namespace ui
