/*
 * Exchanges XML between a control window and its peer. A fill runs from FillFromPeer through
 * BuildGetRequest to SendAndFeed, which buffers the translator's reply and then hands it to the
 * receiver. Incoming envelopes go through ProcessXML, which picks a registry by namespace, so
 * Attach and SetMethodNames must have set the namespaces and names first. The stored columns shape
 * each Get request, and their element names are kept in a second vector of the same length.
 */
#include "controls/xml/xml_control.h"

#include <set>

#include "controls/window/control_messages.h"
#include "controls/xml/event_handler.h"
#include "controls/xml/xml_control_enumerations.h"
#include "controls/xml/xml_control_names.h"
#include "platform/com/bstr.h"
#include "shared/errors/string_utility.h"
#include "shared/errors/system_error.h"
#include "shared/request/talvora_string_buffer.h"
#include "shared/request/talvora_xml_interface.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

constexpr char kResponse[] = "Response";

// value * numerator / denominator, rounded, as MulDiv gives it.
int ScaleRounded(int value, int numerator, int denominator) {
  // The product of two ints fits in 64 bits, and half the denominator is added with the product's
  // sign, so halves round away from zero: 250 * 33 / 100 gives (8250 + 50) / 100 = 83.
  const long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>((product + (product >= 0 ? denominator : -denominator) / 2) /
                          denominator);
}

}  // namespace

XMLControlBase::XMLControlBase() = default;

XMLControlBase::~XMLControlBase() = default;

int XMLControlBase::SetColumn(int index, const XMLListColumn& column) {
  XMLListColumn copy = column;
  copy.Column().cx = ScaleRounded(GetClientWidth(), column.GetWidthPercent(), 100);
  copy.Column().iSubItem = index;
  int changes = 0;
  // The window may have more columns than are stored here; such a column is changed in the window
  // but answers 0, as there is nothing to compare it with.
  if (index < GetColumnCount()) {
    if (index < static_cast<int>(columns_.size())) {
      const XMLListColumn& stored = columns_[static_cast<std::size_t>(index)];
      if (stored.GetElement() != copy.GetElement())
        changes |= kElementChanged;
      if (stored.GetSortElement() != copy.GetSortElement())
        changes |= kSortElementChanged;
    }
    ChangeColumn(index, copy);
  } else {
    AppendColumn(index, copy);
  }
  if (index >= 0 && index < static_cast<int>(columns_.size())) {
    columns_[static_cast<std::size_t>(index)] = copy;
    column_names_[static_cast<std::size_t>(index)] = copy.GetElement();
  } else {
    columns_.push_back(copy);
    column_names_.push_back(copy.GetElement());
  }
  return changes;
}

void XMLControlBase::KeepColumns(int count) {
  // This only ever shrinks. Both vectors are cut together, so that one index keeps meaning the
  // same column in each.
  if (count < 0 || count >= static_cast<int>(columns_.size()))
    return;
  columns_.resize(static_cast<std::size_t>(count));
  column_names_.resize(static_cast<std::size_t>(count));
}

void XMLControlBase::SetTranslator(ITalvoraXML* translator) {
  translator_ = win::ComPtr<ITalvoraXML>(translator);
}

void XMLControlBase::SetMethodNames(const std::string& name_space,
                                    const std::string& get_method,
                                    const std::string& set_method) {
  if (!name_space.empty())
    namespace_ = name_space;
  // An unchanged name keeps its registrations. With "GetItems", kGet is registered under
  // "GetItems" and kSet under "GetItemsResponse", so the reply to a Get is processed as a Set.
  if (!get_method.empty() && get_method != get_method_) {
    if (!get_method_.empty()) {
      UnregisterName(get_method_);
      UnregisterName(get_method_ + kResponse);
    }
    get_method_ = get_method;
    RegisterName(ProcessRole::kGet, get_method_);
    RegisterName(ProcessRole::kSet, get_method_ + kResponse);
  }
  if (!set_method.empty() && set_method != set_method_) {
    if (!set_method_.empty()) {
      UnregisterName(set_method_);
      UnregisterName(set_method_ + kResponse);
    }
    set_method_ = set_method;
    RegisterName(ProcessRole::kSet, set_method_);
    RegisterName(ProcessRole::kSetResponse, set_method_ + kResponse);
  }
}

bool XMLControlBase::ProcessXML(const std::string& text,
                                ITalvoraXML* receiver,
                                const StatusPtr& status) {
  SOAPEnvelope request(text);
  if (!request.IsValid())
    return false;
  const std::string method_namespace = request.GetBody().GetMethodNamespace();
  // A method the static registry does not know falls through, so when both namespaces are equal
  // the control's own registry is tried as well.
  if (StringUtility::CompareNoCase(method_namespace, controls_namespace_) == 0 &&
      Dispatch(false, request, receiver, status))
    return true;
  if (StringUtility::CompareNoCase(method_namespace, namespace_) == 0)
    return Dispatch(true, request, receiver, status);
  return false;
}

void XMLControlBase::SendFault(ITalvoraXML* receiver, SOAPEnvelope& request, win::DWORD error) {
  SOAPBody& body = request.GetBody();
  SOAPEnvelope response(body.GetMethodName(false) + kResponse, body.GetMethodNamespace());
  // The detail is a deep clone, so the request keeps its own method element.
  const SOAPFault fault(SystemError(error).Message(), std::to_string(error), std::string(),
                        body.GetMethodElement().CloneNode(true));
  response.GetBody().SetFault(fault);
  const win::UniqueBstr text(response.GetXML());
  receiver->ProcessXML(text.Get(), nullptr);
}

void XMLControlBase::Attach(ITalvoraXML* receiver,
                            const std::string& controls_namespace,
                            EventHandler* event_handler) {
  // The receiver and the event handler are kept as plain pointers, so both must stay valid until
  // they are replaced.
  receiver_ = receiver;
  controls_namespace_ = controls_namespace;
  event_handler_ = event_handler;
}

void XMLControlBase::SetIconOptions(int format, int colours) {
  icon_format_ = format;
  icon_colours_ = colours;
}

bool XMLControlBase::IsHidden(const XMLControlItemBase& item) const {
  return filters_.Matches(item);
}

void XMLControlBase::BuildGetRequest(SOAPEnvelope& envelope) {
  std::set<std::string> wanted;
  for (const XMLListColumn& column : columns_) {
    if (!column.GetElement().empty())
      wanted.insert(column.GetElement());
    if (!column.GetSortElement().empty())
      wanted.insert(column.GetSortElement());
  }
  // Tested before the check boxes and filters add their elements, so a control whose columns name
  // no element still asks for the title along with those.
  if (wanted.empty())
    wanted.insert(names::kTitle);
  if (GetStyleFlags() & talvora_style::kCheckBoxes)
    wanted.insert(names::kSelected);
  for (const std::string& filter : filters_.GetFilters()) {
    // The element is the part before the first backslash: "State\Open" asks for "State". Without a
    // backslash find gives npos and the whole filter is taken.
    std::string element = filter.substr(0, filter.find('\\'));
    if (!element.empty())
      wanted.insert(element);
  }
  XMLArchive archive(envelope.GetBody().GetMethodElement(), false, false);
  if (GetStyleFlags() & talvora_style::kIcons) {
    // The change is stored in the member, so GetIconFormat afterwards answers the format that was
    // really requested.
    if (icon_format_ == kFormatNone)
      icon_format_ = kFormatPath;
    XMLArchive::ElementScope icon(archive, names::kIcon);
    archive << XMLArchive::Tag(names::kFormat, XMLArchive::kAttribute)
            << EnumerationText(Enumeration::kIconFormat, icon_format_);
    archive << XMLArchive::Tag(names::kColors, XMLArchive::kAttribute)
            << EnumerationText(Enumeration::kIconColors, icon_colours_);
  }
  // The set has removed duplicates, so a column sorted by its own element asks for it once.
  for (const std::string& name : wanted)
    archive << XMLArchive::Tag(name) << std::string();
}

bool XMLControlBase::FillFromPeer() {
  const win::ComPtr<ITalvoraXML> translator = translator_;
  const win::ComPtr<ITalvoraXML> receiver(receiver_);
  if (!translator || !receiver)
    return false;
  SOAPEnvelope envelope(get_method_, namespace_);
  BuildGetRequest(envelope);
  if (!SendAndFeed(envelope, translator.Get(), receiver.Get()))
    return false;
  // Raised only after the reply has been fed successfully, when SendAndFeed has already lowered
  // the nesting count again.
  if (event_handler_)
    event_handler_->EnumeratedEvent(std::string(), std::string());
  return true;
}

bool XMLControlBase::SendAndFeed(SOAPEnvelope& request,
                                 ITalvoraXML* translator,
                                 ITalvoraXML* receiver) {
  Talvora::TalvoraStringBuffer buffer;
  const win::ComPtr<ITalvoraXML> reply_receiver = buffer.GetReceiver();
  if (!reply_receiver)
    return false;
  const win::UniqueBstr text(request.GetXML());
  if (win::FAILED(translator->ProcessXML(text.Get(), reply_receiver.Get())))
    return false;
  const win::UniqueBstr reply = buffer.GetText();
  // The count covers the feeding alone, not the wait for the translator: it goes from 1 to 2 here,
  // and further up if the receiver starts another fill meanwhile.
  AutoCounter raised(&nesting_);
  return win::SUCCEEDED(receiver->ProcessXML(reply.Get(), nullptr));
}

}  // namespace XMLControl
