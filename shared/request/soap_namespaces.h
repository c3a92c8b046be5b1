// The namespaces of the SOAP requests that cross between the system's parts: the engine's
// request methods and the methods of the tree and list controls. Every side that writes or
// accepts such a request uses these texts.
#ifndef SHARED_REQUEST_SOAP_NAMESPACES_H_
#define SHARED_REQUEST_SOAP_NAMESPACES_H_

// The engine's request methods; the engine's string 9834 holds the same text.
inline constexpr char kKYVEngineNamespace[] = "http://www.varnelltan.com/KYVEngine/SOAP";

// The requests the tree and list controls handle themselves.
inline constexpr char kTalvoraControlsNamespace[] =
    "http://www.varnelltan.com/TalvoraControls/SOAP";

#endif  // SHARED_REQUEST_SOAP_NAMESPACES_H_
