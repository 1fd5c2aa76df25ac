/*
 * Maps file extensions to media types through one constant table, which is neither sorted nor free
 * of repeats and so has to be searched row by row. For an extension with several types the order
 * matters: a search that stops at the first match gives "audio/x-mpg" for ".mp3", while
 * "video/mpeg" comes later.
 */
#pragma once

#include <string_view>

namespace xelvantis {

// In the table below both views point at string literals, so they stay valid for the whole run.
// The extensions there are in lower case, so an exact comparison needs lower-case input.
struct TScMimeType {
  std::string_view Extension;  // With its dot.
  std::string_view Type;
};

// The media types of some file extensions. An extension may have more than one row.
inline constexpr TScMimeType kMimeTypes[] = {
    {".aac", "audio/mp4"},
    {".aif", "audio/x-aiff"},
    {".au", "audio/basic"},
    {".m3u", "audio/mpegurl"},
    {".mp2", "audio/x-mpg"},
    {".mp3", "audio/x-mpg"},
    {".m3u", "audio/x-mpegurl"},
    {".rm", "audio/x-pn-realaudio"},
    {".nml", "animation/narrative"},
    {".cpt", "image/x-corelphotopaint"},
    {".wbmp", "image/vnd.wap.wbmp"},
    {".xbm", "image/xbm"},
    {".xbm", "image/x-xbitmap"},
    {".xml", "text/xml"},
    {".asf", "video/x-ms-asf"},
    {".asx", "video/x-ms-asf"},
    {".mp2", "video/mpeg"},
    {".mp3", "video/mpeg"},
    {".asx", "video/x-ms-asf-plugin"},
    {".asf", "application/vnd.ms-asf"},
    {".cpt", "application/mac-compactpro"},
    {".dist", "vnd.apple.installer+xml"},
    {".distz", "vnd.apple.installer+xml"},
    {".mpkg", "vnd.apple.installer+xml"},
    {".pkg", "vnd.apple.installer+xml"},
    {".rdf", "application/rdf+xml"},
    {".rm", "application/vnd.rn-realmedia"},
    {".rss", "application/rss+xml"},
    {".wbmp", "image/vnd.wap.wbmp"},
    {".rdf", "application/rdf+xml"},
    {".rss", "application/rss+xml"},
    {".shtml", "server-parsed-html"},
    {".xml", "text/xml"},
    {".sgm", "text/sgml"},
    {".sgml", "text/sgml"},
    {".mht", "message/rfc822"},
};

}  // namespace xelvantis
