#include "shared/xml/xml_dom_character_data.h"

#include "shared/xml/xml_dom_call.h"

using xml_dom_call::Wrap;

long XMLDOMCharacterData::GetLength() const {
  win::LONG result = 0;
  CheckDOMCall(Checked()->get_length(&result), Checked());
  return result;
}

win::BSTR XMLDOMCharacterData::GetData() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_data(&result), Checked());
  return result;
}

void XMLDOMCharacterData::SetData(win::BSTR data) const {
  const win::UniqueBstr owned(data);
  CheckDOMCall(Checked()->put_data(owned.Get()), Checked());
}

win::BSTR XMLDOMCharacterData::SubstringData(long offset, long count) const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->substringData(static_cast<win::LONG>(offset),
                                        static_cast<win::LONG>(count), &result),
               Checked());
  return result;
}

void XMLDOMCharacterData::AppendData(win::BSTR data) const {
  const win::UniqueBstr owned(data);
  CheckDOMCall(Checked()->appendData(owned.Get()), Checked());
}

void XMLDOMCharacterData::InsertData(long offset, win::BSTR data) const {
  const win::UniqueBstr owned(data);
  CheckDOMCall(Checked()->insertData(static_cast<win::LONG>(offset), owned.Get()), Checked());
}

void XMLDOMCharacterData::DeleteData(long offset, long count) const {
  CheckDOMCall(Checked()->deleteData(static_cast<win::LONG>(offset), static_cast<win::LONG>(count)),
               Checked());
}

void XMLDOMCharacterData::ReplaceData(long offset, long count, win::BSTR data) const {
  const win::UniqueBstr owned(data);
  CheckDOMCall(Checked()->replaceData(static_cast<win::LONG>(offset), static_cast<win::LONG>(count),
                                      owned.Get()),
               Checked());
}

XMLDOMText XMLDOMText::SplitText(long offset) const {
  win::IXMLDOMText* result = nullptr;
  CheckDOMCall(Checked()->splitText(static_cast<win::LONG>(offset), &result), Checked());
  return Wrap<XMLDOMText>(result);
}
