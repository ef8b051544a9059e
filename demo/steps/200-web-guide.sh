# Vazad's web panels and information guide (agent/gui/web, agent/gui/guide): vazad-web-guide-look
# (Vazad's window and the three simulators in one process) opens the answer portal at an offered
# mail, searches the guide at a call and shows an intranet page asked for through automation-call
# ShowURL, printing the intranet's record. Checks: the look's exit code and its five pictures.
step_title="Vazad: the answer portal at an offered mail, the guide searched at a call, an intranet page through automation-call ShowURL"
step_targets=(vazad-web-guide-look automation-call)

step_run() {
  (
    # The browser engine's sandbox cannot run as root; as another user it stays on.
    if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
    echo "-- vazad-web-guide-look, under Xvfb with openbox --"
    demo_look 240 1280x800x24 "$build/sim/web/vazad-web-guide-look" "$build/platform/automation/automation-call" "$shots" 2>&1 \
      | grep -e '^[A-Za-z-]' -e '^  [A-Z]' | grep -v -e 'Failed to set fd limit' -e 'propagateSizeHints' \
        -e 'XDG_RUNTIME_DIR' -e '^Q' -e '^Using' -e '^Surface' -e '^Init' -e '^GL' -e '^Chromium' -e '^Sandbox' -e '^qt\.'
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the look failed ($lrc)"; exit 1; }
    demo_pictures vazad-answer-portal vazad-info-guide vazad-info-guide-maximised vazad-intranet-page vazad-web-error-bar || exit 1
  ) || return $?
}
