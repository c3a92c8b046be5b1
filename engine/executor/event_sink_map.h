// The sink map: one row per script event (dispatch ids 1 to 51) with its call description and
// handler. Rows whose command is not built yet have no handler and answer like an unknown event.
#ifndef ENGINE_EXECUTOR_EVENT_SINK_MAP_H_
#define ENGINE_EXECUTOR_EVENT_SINK_MAP_H_

#include <array>
#include <cstdint>
#include <string>

#include "engine/executor/executor_event_handler.h"
#include "platform/com/dispatch.h"

// The arguments of one event in declaration order.
class EventArguments {
 public:
  explicit EventArguments(const win::DISPPARAMS* params) : params_(params) {}

  // A text argument in the engine's code page; empty when absent or not a text.
  std::string Text(int index) const;
  std::int32_t Number(int index) const;
  bool Flag(int index) const { return Number(index) != 0; }
  win::IDispatch* Dispatch(int index) const;

 private:
  const win::VARIANT* At(int index) const;

  const win::DISPPARAMS* params_;
};

// A handler's answer: a number, or a text the caller receives as a new BSTR.
struct EventResult {
  bool is_text = false;
  std::int32_t number = 0;
  std::string text;

  static EventResult Number(std::int32_t value) { return {false, value, {}}; }
  static EventResult Text(std::string value) { return {true, 0, std::move(value)}; }
};

using EventHandlerFunction = EventResult (*)(ExecutorEventHandler& sink,
                                             const EventArguments& arguments);

struct EventCallDescription {
  win::VARTYPE result;
  int argument_count;
  std::array<win::VARTYPE, 6> arguments;
};

struct EventSinkEntry {
  win::DISPID id;
  const win::IID* iid;
  EventHandlerFunction handler;  // null: the event is answered as one without handler
  EventCallDescription description;
};

// The rows 1 to 51 and an all-zero terminator, built once per process.
const EventSinkEntry* GetEventSinkMap();

// The enumeration events: the symbol argument's full name is the key of the command; on success
// the symbol takes the command's text and the event answers 0, else 1. An argument that is not a
// symbol answers 1 and runs nothing.
template <class EnumCommand>
EventResult HandleEnumerationEvent(ExecutorEventHandler& sink, const EventArguments& arguments);

// The symbol of an argument (a new reference), or null when it is none.
kyvscript::ISymbol* QuerySymbol(win::IDispatch* argument);
// The full name of a symbol, or "<unnamed symbol?>".
std::string SymbolKey(kyvscript::ISymbol* symbol);
// Gives the symbol a text value.
void SetSymbolText(kyvscript::ISymbol* symbol, const std::string& text);

template <class EnumCommand>
EventResult HandleEnumerationEvent(ExecutorEventHandler& sink, const EventArguments& arguments) {
  kyvscript::ISymbol* symbol = QuerySymbol(arguments.Dispatch(0));
  if (!symbol)
    return EventResult::Number(1);
  std::string text;
  bool succeeded;
  {
    EnumCommand command(sink.GetExecutor(), SymbolKey(symbol), text);
    succeeded = command.Execute();
  }
  if (succeeded)
    SetSymbolText(symbol, text);
  symbol->Release();
  return EventResult::Number(succeeded ? 0 : 1);
}

#endif  // ENGINE_EXECUTOR_EVENT_SINK_MAP_H_
