/*
 * Gives fixed names to the texts that code reports, so that the same condition reads the same
 * wherever it arises. Many are printf-style templates for Format, whose arguments must match the
 * placeholders in number, order and kind; FillRandom, for example, passes errno to the text on
 * random bytes. The names that start with shttp hold phrases for HTTP statuses and take no
 * arguments.
 */
#pragma once

// Texts of the ciphers and the security library that belong to no error code. Those that do come
// from ErrorMessage() in "crypto/error.h".
namespace xelvantis::scconsts {

inline constexpr char sunknown[] = "Unknown";
// Takes the index itself, so -1 reads "List index out of bounds (-1)".
inline constexpr char slistindexerror[] = "List index out of bounds (%d)";
inline constexpr char snotinitialized[] = "%s is not initialized. Set Key first";
inline constexpr char sinvalidiv[] = "Invalid Initialization Vector";
// Takes a name, then the lower and the upper limit in bytes, not bits: 16 and 32 end the text with
// "must be 16-32 bytes".
inline constexpr char sinvalidkeysize[] =
    "Length from Encryption key is invalid.\r\nKeysize for %s must be %d-%d bytes";
inline constexpr char sgcmmodemustbeused[] = "GCM mode must be used";
// GCM multiplies in a field of 128-bit elements, so a cipher with 64-bit blocks, such as Blowfish,
// cannot serve it.
inline constexpr char sgcmcannotbeused[] =
    "GCM supports only symmetric block ciphers whose block size is 128 bits";
// The description of the error comes before its number; swapping the two arguments would put a
// number where %s expects text.
inline constexpr char scannotcreateevent[] = "Cannot create event:\r\n%s.\r\nError Code: %d";
inline constexpr char snotimers[] = "Not enough timers available";
inline constexpr char swaiterror[] = "Wait error";
// Shows a code in decimal and then in hexadecimal, so it is passed twice: 104 and 104 give "Error
// code = 104($68)".
inline constexpr char sgetlasterror[] = "Error code = %d($%X)";
inline constexpr char ssocketerr[] = "Socket error";
// Needs the code twice, as sgetlasterror does.
inline constexpr char ssocketerrwitherr[] = "Socket error. \r\nError code = %d($%X)";
inline constexpr char sasynceventprocessornotstarted[] = "Async event processor must be started";
// This text and the next divide operations as Pascal does: a function returns a value, a procedure
// does not.
inline constexpr char sfunctionmustbeoverriden[] = "The %s function must be overriden";
inline constexpr char sproceduremustbeoverriden[] = "The %s procedure must be overriden";
// Takes the place, the parameter's name and the refused value, in that order. TSsl3Mac passes its
// constructor name, "HashAlg" and the algorithm, so the second line starts with "Invalid
// HashAlg:".
inline constexpr char sinternalerrorinvalidvalue[] = "Internal error in %s.\r\nInvalid %s: %s";
// A question rather than an error: with no stored key to compare with, the answer alone decides
// whether the server's key is accepted.
inline constexpr char smsgacceptserverkey[] =
    "Hostkey not found in storage. Do you want to accept a key received from server?";
inline constexpr char schannelfailedconnectionfailed[] =
    "Opening channel failed - connection failed";
inline constexpr char schannelfailedunknownchanneltype[] =
    "Opening channel failed - unknown channel type";
// The number here is a packet type, while the next text carries an error code; the wording is what
// tells them apart in a log.
inline constexpr char schannelfailed[] = "Opening channel failed; packet type = %d";
inline constexpr char schannelerror[] = "Opening channel failed with error code %d";
inline constexpr char schannelnotconnected[] = "SSH channel not connected";
// 7 days * 24 * 60 * 60 = 604800 seconds. The braces are plain text, not a placeholder, and the
// limit is written out, so it has to be edited by hand if the check changes.
inline constexpr char snewsessionticketlifetimemoremax[] =
    "NewSessionTicketLifetime can not be more than 604800 seconds {7 days}";
inline constexpr char smessagetoolong[] = "Message too long";
inline constexpr char sinvalidlength[] = "Invalid message length";
// The general form, which takes the kind of object and then its name: "Key" and "server" give Key
// "server" not found. The three texts after it have the kind built in and take the name alone.
inline constexpr char sobjnamenotfound[] = "%s \"%s\" not found";
inline constexpr char skeynotfound[] = "Key %s not found";
inline constexpr char susernotfound[] = "User %s not found";
inline constexpr char scertificatenotfound[] = "Certificate %s not found";
inline constexpr char scouldnotacquirecsp[] = "Could not acquire crypto service provider context";
inline constexpr char serrorretrievinghash[] =
    "An error occurred when retrieving the hash of the certificate: %s";
inline constexpr char scannotassociateprivatekey[] =
    "Can not associate the private key with the certificate: %s";
// Takes the algorithm's number, since an unknown one has no name to show.
inline constexpr char sunknownalgorithmi[] = "Unknown algorithm %d";
inline constexpr char sinvalidsaltlength[] = "Invalid salt length";
// Counts milliseconds, as does the next text. A time-out kept in seconds has to be converted
// first: 30 seconds are passed as 30000.
inline constexpr char sreadingtimedout[] = "The reading timed out after %d milliseconds";
inline constexpr char swritingtimedout[] = "The writing timed out after %d milliseconds";
inline constexpr char sflushcanceled[] = "Flush is canceled";
// Not an error: this is the customary preamble before the first boundary of a MIME message, which
// mail readers that know MIME skip.
inline constexpr char sthisismultipartmessageinmimeformat[] =
    "This is a multi-part message in MIME format.";
// Takes the mask first and the position second.
inline constexpr char sinvalidmask[] = "'%s' is an invalid mask at (%d)";
inline constexpr char snorandombytes[] = "The system supplied no random bytes. Error code = %d";

// From here on come reason phrases. In HTTP the status number decides what a client does and the
// phrase only informs people, so code should not compare these texts.
inline constexpr char shttpaccepted[] = "Accepted";
inline constexpr char shttpalreadyreported[] = "Already Reported";
inline constexpr char shttpambiguous[] = "Ambiguous";
inline constexpr char shttpbadgateway[] = "Bad Gateway";
inline constexpr char shttpbadrequest[] = "Bad Request";
inline constexpr char shttpconflict[] = "Conflict";
inline constexpr char shttpcontinue[] = "Continue";
inline constexpr char shttpcreated[] = "Created";
inline constexpr char shttpearlyhints[] = "Early Hints";
inline constexpr char shttpexpectationfailed[] = "Expectation Failed";
inline constexpr char shttpfaileddependency[] = "Failed Dependency";
inline constexpr char shttpforbidden[] = "Forbidden";
inline constexpr char shttpgatewaytimeout[] = "Gateway timeout";
inline constexpr char shttpgone[] = "Gone";
inline constexpr char shttphttpversionnotsupported[] = "HTTP version not supported";
inline constexpr char shttpimused[] = "IM Used";
inline constexpr char shttpinsufficientstorage[] = "Insufficient Storage";
inline constexpr char shttpinternalservererror[] = "Internal Server Error";
inline constexpr char shttplengthrequired[] = "Length Required";
inline constexpr char shttplocked[] = "Locked";
inline constexpr char shttploopdetected[] = "Loop Detected";
inline constexpr char shttpmethodnotallowed[] = "Method not allowed";
inline constexpr char shttpmisdirectedrequest[] = "Misdirected Request";
inline constexpr char shttpmovedpermanently[] = "Moved Permanently";
// The HTTP/1.0 phrase for status 302, which later versions of the standard call "Found".
inline constexpr char shttpmovedtemporarily[] = "Moved Temporarily";
inline constexpr char shttpmultiplechoices[] = "Multiple Choices";
inline constexpr char shttpmultistatus[] = "Multi Status";
inline constexpr char shttpnetworkauthenticationrequired[] = "Network Authentication Required";
inline constexpr char shttpnocontent[] = "No Content";
inline constexpr char shttpnonauthoritativeinformation[] = "Non-authoritative Information";
inline constexpr char shttpnotacceptable[] = "Not Acceptable";
inline constexpr char shttpnotextended[] = "Not Extended";
inline constexpr char shttpnotfound[] = "Not Found";
inline constexpr char shttpnotimplemented[] = "Not Implemented";
// Status 304 carries no body: the client goes on using the copy that it has cached.
inline constexpr char shttpnotmodified[] = "Not Modified";
inline constexpr char shttpok[] = "OK";
inline constexpr char shttppartialcontent[] = "Partial Content";
inline constexpr char shttppaymentrequired[] = "Payment Required";
inline constexpr char shttppermanentredirect[] = "Permanent Redirect";
inline constexpr char shttppreconditionfailed[] = "Precondition Failed";
inline constexpr char shttppreconditionrequired[] = "Precondition Required";
inline constexpr char shttpprocessing[] = "Processing";
inline constexpr char shttpproxyauthenticationrequired[] = "Proxy Authentication Required";
// Describes a redirect that repeats the request with its method unchanged, as 307 does; 303 See
// Other leads to a GET instead.
inline constexpr char shttpredirectkeepverb[] = "Redirect Keep Verb";
inline constexpr char shttpredirectmethod[] = "Redirect Method";
inline constexpr char shttprequestentitytoolong[] = "Request Entity Too Long";
inline constexpr char shttprequestheaderfieldstoolarge[] = "Request Header Fields Too Large";
inline constexpr char shttprequestedrangenotsatisfiable[] = "Requested Range Not Satisfiable";
inline constexpr char shttprequesttimeout[] = "Request Timeout";
// The 256 is part of the text, so it does not follow a limit that is set elsewhere.
inline constexpr char shttprequesturitoolong[] = "Request-URI Too Long. 256 Chars max";
inline constexpr char shttpresetcontent[] = "Reset Content";
inline constexpr char shttpseeother[] = "See Other";
inline constexpr char shttpserviceunavailable[] = "Service Unavailable";
inline constexpr char shttptemporaryredirect[] = "Temporary Redirect";
inline constexpr char shttptoomanyrequests[] = "Too Many Requests";
inline constexpr char shttpunauthorized[] = "Unauthorized";
inline constexpr char shttpunavailableforlegalreasons[] = "Unavailable For Legal Reasons";
inline constexpr char shttpunprocessableentity[] = "Unprocessable Entity";
inline constexpr char shttpunsupportedmediatype[] = "Unsupported Media Type";
inline constexpr char shttpunused[] = "Unused";
inline constexpr char shttpupgraderequired[] = "Upgrade Required";
inline constexpr char shttpuseproxy[] = "Use Proxy";
inline constexpr char shttpvariantalsonegotiates[] = "Variant Also Negotiates";
// Says nothing about the code itself, because the text has no placeholder for the number.
inline constexpr char shttpunknownresponsecode[] = "Unknown Response Code";

}  // namespace xelvantis::scconsts
