// CertificateExport: copies the certificate-authority bundle the plug-in carries among its
// resources ("curl-ca-bundle.crt") into a folder, behind two header lines that say who wrote
// it. The configuration store's start-up exports it at every start into the preferences'
// product folder; the system itself never reads the copy.
//
// The written file is the resource's lines, as 8-bit text, behind
//   "## Installed by Ryx Tavrel."
//   "## Any changes made to this file, will be overwritten on startup."
// each line ending in CR LF except the last. A copy that already holds exactly these bytes is
// kept as it is; any other is replaced as a whole: the old copy is removed first, so a failed
// export leaves no certificate file at the target.
//
// The folder is reached as the preferences reach theirs (PluginPrefs::openPrefsFolder): by
// descriptor, every folder on the way judged, a link followed only along a way no one else can
// change. Where the way is refused, nothing is removed or written, and the refusal is the
// result. The copy is written there under a temporary name made exclusively and then renamed
// over the old one, within the folder so opened.
//
// Usage:
//   std::string path;
//   ucstring error = exportCURLCAFile(productFolder, &path);
#pragma once

#include <string>

#include "core/files/RyxFileRef.h"
#include "core/text/ucstring.h"

// The identifier under which the plug-in's bundle is installed; the build writes the same
// into the bundle's Info.plist.
ucstring pluginBundleIdentifier();

// Writes "curl-ca-bundle.crt" into `folder`; `*path` (may be null) receives the written
// file's POSIX path in UTF-8 on success. Empty text on success, else
//   "Path does not exist: " + the folder's POSIX path   (the bundle is not touched)
//   "Could not create Bundle ID", "Could not get Bundle Ref", "Could not create File Name Ref",
//   "Could not make URL for Resource", "Could not create Path to Resource",
//   "Path doesn't exist"                                 (finding the resource)
//   the refusal of the way to the folder, or the text of the failed read or write.
ucstring exportCURLCAFile(const RyxFileRef& folder, std::string* path);
