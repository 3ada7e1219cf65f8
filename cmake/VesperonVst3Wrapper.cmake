# JUCE 7.0.5's VST 3 wrapper, compiled from a patched copy of the one file.
#
# Why, and what the patch (patches/juce_VST3_Wrapper.patch) changes (nothing more):
#
# - On Linux the editor joins the host's run loop through the frame the host gives the
#   view, and in removed() it leaves that run loop through the frame again. A host
#   that takes the frame away (setFrame(nullptr)) before it calls removed(), as the
#   VST 3 SDK's example host does, is left holding the plug-in's event handlers: it
#   calls into them, or crashes on them, once the module is gone. An attached view now
#   leaves the host's run loop when its frame is taken away, while the frame still
#   leads to the loop; removed() then finds nothing left to leave.
#
# - Every open view of every instance shares one event handler, and the run loops of
#   the attached views were kept in a multiset and erased by value: one view leaving
#   took every other view's entry with it, and the other open editors lost the host's
#   run loop and froze (no clicks, no repaints) until another view was attached. A
#   view leaving now takes out only its own entry.
#
# - The event handler is registered for each of JUCE's descriptors (the X connection,
#   the message queue) and was taken out with one unregisterEventHandler call, at
#   every close and at every change of JUCE's descriptors. The interface leaves open
#   whether one call takes out every descriptor of a handler; the SDK's example host
#   takes out one entry a call and keeps a counted reference to the handler in each
#   entry left, which it released after the module was unloaded: a crash when the
#   host exits. The handler is now unregistered until the host has no entry of it
#   left, at most once for each descriptor registered.
#
# - The view holds only a plain reference to the processor it shows; the component
#   holds the counted one and the controller lets go of its own in terminate(). A host
#   that terminates and releases the component and the controller while it still holds
#   the view (the view keeps the controller) freed the processor under the open editor,
#   and the view went on reaching it: in host calls such as isPlatformTypeSupported(),
#   and when the view closed the editor and told the freed processor so. The view now
#   holds a counted reference of its own, let go after the editor has gone and with the
#   message thread held, as the component lets go of its reference.
#
# - A normalised value from the host that is not finite passed the wrapper's clamp (or,
#   on the processor's side, met no clamp at all) and reached the parameter, the editor,
#   the render and the saved state; the controller also reported it back to the host.
#   Where a host value enters, on the controller's side (the parameters and the program
#   parameter) and in the processor's parameter changes, a value that is not finite now
#   leaves the parameter as it was, and one outside 0..1 is clamped.
#
# - The plug-in's X requests go out on the framework's own connection, but the X error
#   handler is one for the whole process, and in a plug-in it is the host's: the
#   framework installs a handler of its own only in a standalone application. A GTK 2
#   host (Ardour) ends the process on any X error, as Xlib's default handler does, and
#   the host destroys its windows when it likes, so the framework's requests name
#   windows that are gone: the focus check walks the window tree up from the focused
#   window, a round trip a step, while the host or its window manager destroys windows
#   on the way (a BadWindow from XQueryTree), and a view's window goes with the host's
#   window it was in before removed() or the view's release destroys it. Ardour died
#   opening and closing three editors. The host's threads also swap that handler at any
#   moment (error traps around GL and toolkit calls save, set and put back theirs), and
#   no code that sets or even reads it can be made safe against them: a handler put in
#   place around the host's calls lost the host's errors, undid a host thread's
#   put-back (a chaining handler then called itself for ever) and dropped errors while
#   it was half in place. So the plug-in never sets the process's handler. Every error
#   on the framework's own connection, of any code, is dropped on that connection by
#   Xlib's per-connection error hook (XESetWireToError), which runs before any handler
#   of the process (the failed request has failed already: a query answers nothing, as
#   the framework's code allows for); the process's handler sees only the host's errors.
#   The filter is platform/XConnectionErrorFilter: it keeps and calls first the hook each
#   code had, forgets a connection as it closes, and puts back the hooks it replaced if
#   the bundle is unloaded while the connection is still open. The patch only calls it,
#   in the factory's createInstance(), the host call that opens the connection: the
#   framework's display is made there, before the plug-in's message thread starts and
#   serves it, so that no request but those of the display's own set-up goes out on it
#   unfiltered (its shared-memory probe traps its error with a handler of its own and
#   must still see it). Every other call that reaches the connection comes within the
#   life of an instance made there, and the framework opens a new connection only once
#   the last instance has taken the old one with it.
#
# It was written for Debian's copy of JUCE 7.0.5: any other copy of the file stops the
# configure, so that the patch is looked at again rather than applied blind.
set(VESPERON_JUCE_VST3_WRAPPER_SHA256 394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9)

function(vesperon_patch_juce_vst3_wrapper)
    get_target_property(modules_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client_dir "${modules_dir}/juce_audio_plugin_client")
    set(original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(patch_file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/juce_VST3_Wrapper.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")

    file(SHA256 "${original}" original_sha256)
    if(NOT original_sha256 STREQUAL VESPERON_JUCE_VST3_WRAPPER_SHA256)
        message(FATAL_ERROR
            "${original} is not the JUCE 7.0.5 wrapper that ${patch_file} was written for "
            "(SHA-256 ${original_sha256}, expected ${VESPERON_JUCE_VST3_WRAPPER_SHA256}). "
            "Check whether this JUCE still needs the patch, and renew or drop it.")
    endif()

    # The wrapper includes its neighbours as "../utility/...": the copy finds JUCE's
    # own folder beside it.
    set(copy_dir "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
    file(MAKE_DIRECTORY "${copy_dir}/VST3")
    file(CREATE_LINK "${client_dir}/utility" "${copy_dir}/utility" SYMBOLIC)

    find_program(VESPERON_PATCH_PROGRAM patch REQUIRED)
    set(scratch "${copy_dir}/VST3/juce_VST3_Wrapper.cpp.new")
    file(COPY_FILE "${original}" "${scratch}")
    execute_process(
        COMMAND "${VESPERON_PATCH_PROGRAM}" --batch --silent --fuzz=0 --no-backup-if-mismatch
                -i "${patch_file}" "${scratch}"
        RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "${patch_file} does not apply to ${original}:\n${patch_output}")
    endif()
    file(COPY_FILE "${scratch}" "${copy_dir}/VST3/juce_VST3_Wrapper.cpp" ONLY_IF_DIFFERENT)
    file(REMOVE "${scratch}")

    # The format target's own client source does nothing but include the wrapper; the
    # plug-in compiles the patched copy in its place.
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${client_dir}/juce_audio_plugin_client_VST3\\.cpp$"
         "${copy_dir}/VST3/juce_VST3_Wrapper.cpp" OUTPUT_VARIABLE patched_sources)
    if(sources STREQUAL patched_sources)
        message(FATAL_ERROR "juce_audio_plugin_client_VST3 does not compile ${client_dir}/juce_audio_plugin_client_VST3.cpp")
    endif()
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${patched_sources}")
endfunction()
