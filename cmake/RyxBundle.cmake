# The plug-in's bundle folder, laid out the way the host installs a plug-in:
#   <bundle>/Contents/             the shared library and Info.plist
#   <bundle>/Contents/Resources/   the resources: "curl-ca-bundle.crt" and the logo "Plugin_Logo.png"
#
# ryx_bundle_resources(<bundle>) adds a build step (target ryx_bundle_resources) that fills
# the bundle's Info.plist and resources; the plug-in's target depends on it and puts its
# shared library into <bundle>/Contents.

# The identifier the plug-in finds its own bundle by (pluginBundleIdentifier in
# src/frame/CertificateExport.cpp says the same).
set(RYX_BUNDLE_IDENTIFIER "com.ryx.Ryx-Tavrel")

# The certificate authorities come from Debian's ca-certificates package.
set(RYX_CA_CERTIFICATES "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "Certificate bundle copied into the plug-in's resources as curl-ca-bundle.crt")

function(ryx_bundle_resources bundle)
  if(NOT EXISTS "${RYX_CA_CERTIFICATES}")
    message(FATAL_ERROR "${RYX_CA_CERTIFICATES} is missing: install the package ca-certificates")
  endif()
  set(contents "${bundle}/Contents")
  set(plist "${contents}/Info.plist")
  file(CONFIGURE OUTPUT "${plist}" @ONLY CONTENT [=[<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>@RYX_BUNDLE_IDENTIFIER@</string>
	<key>CFBundleName</key>
	<string>Ryx Tavrel</string>
	<key>CFBundleShortVersionString</key>
	<string>@PROJECT_VERSION@</string>
</dict>
</plist>
]=])
  set(certificates "${contents}/Resources/curl-ca-bundle.crt")
  add_custom_command(
    OUTPUT "${certificates}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${contents}/Resources"
    COMMAND ${CMAKE_COMMAND} -E copy "${RYX_CA_CERTIFICATES}" "${certificates}"
    DEPENDS "${RYX_CA_CERTIFICATES}"
    COMMENT "Copying the certificate bundle into the plug-in's resources"
    VERBATIM)
  # The logo is drawn by plugin/resources/make_logo.cpp and committed as a picture.
  set(logo "${contents}/Resources/Plugin_Logo.png")
  set(logo_source "${CMAKE_SOURCE_DIR}/plugin/resources/Plugin_Logo.png")
  add_custom_command(
    OUTPUT "${logo}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${contents}/Resources"
    COMMAND ${CMAKE_COMMAND} -E copy "${logo_source}" "${logo}"
    DEPENDS "${logo_source}"
    COMMENT "Copying the logo into the plug-in's resources"
    VERBATIM)
  add_custom_target(ryx_bundle_resources ALL DEPENDS "${certificates}" "${logo}")
endfunction()
