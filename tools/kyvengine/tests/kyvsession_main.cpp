// kyvsession: one engine of the machine root it runs on (VRNL_MACHINE), kept for a whole session
// as the wizard keeps it, driven one command a line from standard input:
//   Method[=<Element>text</Element>...]  sends the request; each reply is printed as
//                                        "reply <xml>", then "returned" once the call returned
//   &Method[=...]                        the same on a thread of its own; the session goes on
//   !cancel                              cancels the engine's status, as the wizard's Cancel does
//   !status                              prints "status cancelled=N finished=N error=N"
// Every Connected event of the engine is printed as "event Connected N", and the status's texts
// as kyvengine prints them ("[ NN%] text"). The thread that sends the requests keeps its messages
// flowing while it waits for a command, as the wizard's window thread does. The session ends at
// the end of its input, once the requests sent with & have returned.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/ui/gui.h"
#include "platform/win/message.h"
#include "platform/win/thread.h"
#include "tools/kyvengine/engine_access.h"
#include "tools/kyvengine/progress_printer.h"

namespace {

constexpr win::UINT kCommandMessage = win::WM_APP + 1;
constexpr win::UINT kInputEndedMessage = win::WM_APP + 2;

std::mutex print_mutex;

void PrintLine(const std::string& line) {
  std::lock_guard<std::mutex> guard(print_mutex);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class Session {
 public:
  Session(win::ComPtr<IKYVEngine> engine, win::ComPtr<ITalvoraStatus> status)
      : engine_(std::move(engine)), status_(std::move(status)) {
    engine_->QueryInterface(ITalvoraXML::kIid, xml_.ReleaseAndGetVoidAddressOf());
    win::CreateComObject<ReplyReceiver>(receiver_.ReleaseAndGetAddressOf());
    static_cast<ReplyReceiver*>(receiver_.Get())->SetOnReply([](const std::string& reply) {
      PrintLine("reply " + reply);
    });
  }

  ~Session() {
    for (std::thread& request : requests_)
      request.join();
  }

  void Run(const std::string& command) {
    if (command == "!cancel") {
      status_->put_Cancelled(1);
    } else if (command == "!status") {
      win::LONG cancelled = 0;
      win::LONG finished = 0;
      win::LONG error = 0;
      status_->get_Cancelled(&cancelled);
      status_->get_Finished(&finished);
      status_->get_ErrorCode(&error);
      PrintLine("status cancelled=" + std::to_string(cancelled != 0) +
                " finished=" + std::to_string(finished != 0) + " error=" + std::to_string(error));
    } else if (command.starts_with("&")) {
      requests_.emplace_back([this, request = command.substr(1)] {
        win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
        Send(request);
        win::CoUninitialize();
      });
    } else if (!command.empty()) {
      Send(command);
    }
  }

 private:
  void Send(const std::string& request) {
    const win::UniqueBstr text(win::AnsiToBstr(SoapRequestText(request)));
    const win::HRESULT hr = xml_->ProcessXML(text.Get(), receiver_.Get());
    PrintLine(win::SUCCEEDED(hr) ? "returned" : "refused " + request);
  }

  win::ComPtr<IKYVEngine> engine_;
  win::ComPtr<ITalvoraStatus> status_;
  win::ComPtr<ITalvoraXML> xml_;
  win::ComPtr<ITalvoraXML> receiver_;
  std::vector<std::thread> requests_;
};

// Hands each line of standard input to the session's thread.
void ReadCommands(win::DWORD session_thread) {
  for (std::string line; std::getline(std::cin, line);)
    win::PostThreadMessage(session_thread, kCommandMessage, 0,
                           reinterpret_cast<win::LPARAM>(new std::string(line)));
  win::PostThreadMessage(session_thread, kInputEndedMessage, 0, 0);
}

int Run() {
  win::ComPtr<IKYVEngine> engine;
  if (win::FAILED(CreateEngine(IKYVEngine::kIid, engine.ReleaseAndGetVoidAddressOf()))) {
    PrintLine("kyvsession: the engine cannot be created on this machine");
    return 1;
  }
  win::ComPtr<win::IUnknown> unknown;
  win::ComPtr<ITalvoraStatus> status;
  if (win::SUCCEEDED(engine->get_Status(unknown.ReleaseAndGetAddressOf())))
    unknown->QueryInterface(ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf());
  if (!status) {
    PrintLine("kyvsession: the engine has no status object");
    return 1;
  }
  ProgressPrinter printer(status, stdout, false);
  win::ComPtr<win::EventSink> status_sink =
      win::EventSink::Create(_ITalvoraStatusEvents::kIid, [&](win::DISPID id, win::DISPPARAMS*) {
        std::lock_guard<std::mutex> guard(print_mutex);
        printer.OnEvent(id);
      });
  win::ComPtr<win::EventSink> engine_sink =
      win::EventSink::Create(DIID__IKYVEngineEvents, [](win::DISPID id, win::DISPPARAMS* params) {
        if (id == kConnectedDispid)
          PrintLine("event Connected " + std::to_string(win::LongArgument(params)));
      });
  win::DWORD status_cookie = 0;
  win::DWORD engine_cookie = 0;
  win::AdviseSink(status.Get(), status_sink.Get(), _ITalvoraStatusEvents::kIid, &status_cookie);
  win::AdviseSink(engine.Get(), engine_sink.Get(), DIID__IKYVEngineEvents, &engine_cookie);
  {
    Session session(engine, status);
    // The queue exists before the reader posts to it.
    win::MSG message;
    win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE);
    std::thread reader(ReadCommands, win::GetCurrentThreadId());
    reader.detach();
    while (win::GetMessage(&message, nullptr, 0, 0) > 0 && message.message != kInputEndedMessage) {
      if (message.message == kCommandMessage) {
        std::unique_ptr<std::string> command(reinterpret_cast<std::string*>(message.lParam));
        session.Run(*command);
        continue;
      }
      win::TranslateMessage(&message);
      win::DispatchMessage(&message);
    }
  }
  win::UnadviseSink(engine.Get(), DIID__IKYVEngineEvents, engine_cookie);
  win::UnadviseSink(status.Get(), _ITalvoraStatusEvents::kIid, status_cookie);
  return 0;
}

}  // namespace

int main() {
  try {
    machine::CurrentRoot();
  } catch (const machine::MachineError& error) {
    std::printf("kyvsession: %s\n", error.what());
    return 1;
  }
  // The engine draws file icons: the GUI layer runs on a thread of its own, out of sight.
  std::thread([] { ui::EnsureGui(); }).join();
  if (win::FAILED(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED)))
    return 1;
  const int status = Run();
  win::CoUninitialize();
  return status;
}
