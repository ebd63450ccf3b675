#!/usr/bin/env bash
# The real app follows the desktop's light/dark style while it runs: a settings portal of our own on a private
# session bus says "prefer light" at start, then switches to dark and back, as a user switching the desktop's style
# would; the Control Center window's background is read from screenshots after each switch
# (<build>/screenshots/app-scheme-<n>-<scheme>.png). After a live switch and at a dark start, in English and in
# Chinese, the text of every section of the panel and of the preferences is sampled from the screen (each label
# found through the accessibility bus) for a contrast of 4.5:1 or more, and the text fields for the scheme's own
# background (<build>/screenshots/app-text-<language>-<n>-<window>-<scheme>.png).
set -u
bin="${TIDEMARK_BIN_DIR:?}/tidemark"
[ -x "$bin" ] || { echo "no tidemark binary"; exit 77; }
for tool in xvfb-run xwininfo import convert dbus-run-session xdotool; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
/usr/bin/python3 -c 'import dbus, gi, pyatspi' 2>/dev/null || { echo "python3-dbus, -gi or -pyatspi missing"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/roots" "$work/runtime" "$work/data" "$work/config"
chmod 700 "$work/runtime"
screenshots=$(cd "$TIDEMARK_BIN_DIR/.." && pwd)/screenshots
mkdir -p "$screenshots"
export TIDEMARK_VOLUME_ROOTS="$work/roots" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" LANGUAGE=en LANG=en_US.UTF-8 \
    PORTAL="$TIDEMARK_SOURCE_DIR/tests/support/fake_settings_portal.py" SCREENSHOTS="$screenshots" \
    SAMPLER="$TIDEMARK_SOURCE_DIR/tests/support/text_contrast.py" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM
# A bare session bus: nothing is started on demand there (no keyring, no real portal), only our portal answers.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

run_app() { # LANGUAGE INITIAL-SCHEME(1 dark, 2 light) STEPS...
xvfb-run -a -s "-screen 0 1280x1000x24" dbus-run-session --config-file="$work/bus.conf" -- bash -c '
    bin=$0 work=$1 language=$2 initial=$3
    shift 3
    export LANGUAGE=$language
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
    atspi=$!
    /usr/bin/python3 "$PORTAL" $initial >"$work/portal.log" 2>&1 &
    portal=$!
    "$bin" >"$work/app.log" 2>&1 &
    app=$!
    wait_for() { # seconds, then a command that succeeds once the condition holds
        local deadline=$((SECONDS + $1))
        shift
        until "$@"; do
            [ $SECONDS -lt $deadline ] && kill -0 $app 2>/dev/null || return 1
            sleep 0.2
        done
    }
    # The Control Center by its size: its Chinese title does not survive a locale this machine may lack.
    window() { xwininfo -root -tree 2>/dev/null | awk "/\\(\"tidemark\" \"Tidemark\"\\)  440x645/ {print \$1; exit}"; }
    # The lightness (0-255) of the window background, inside the panel'"'"'s top margin.
    lightness() { import -window "$(window)" "$work/shot.png" 2>/dev/null &&
        convert "$work/shot.png" -crop 1x1+220+4 -colorspace Gray -format "%[fx:int(255*p{0,0})]" info:; }
    step=0
    scheme=light
    expect() { # dark|light: waits until the window shows that scheme and keeps a screenshot of it
        local deadline=$((SECONDS + 30)) value
        step=$((step + 1))
        scheme=$1
        while :; do
            value=$(lightness)
            if [ -n "$value" ]; then
                [ "$1" = dark ] && [ "$value" -lt 80 ] && break
                [ "$1" = light ] && [ "$value" -gt 200 ] && break
            fi
            [ $SECONDS -lt $deadline ] || { echo "FAIL: step $step: not $1 (lightness ${value:-none})"; return 1; }
            sleep 0.3
        done
        cp "$work/shot.png" "$SCREENSHOTS/app-scheme-$language-$step-$1.png"
        echo "step $step ($language): $1 (lightness $value)"
    }
    # The text of the panel, then of the preferences opened from its footer, in the scheme shown now.
    sample() {
        local press
        # An earlier sample left the preferences open over the panel (no window manager moves them apart): the
        # panel comes to the top first, or its labels would be read from the preferences drawn over them.
        xdotool windowraise "$(window)"
        /usr/bin/python3 "$SAMPLER" panel $scheme "$SCREENSHOTS/app-text-$language-$step-panel-$scheme.png" ||
            return 1
        [ "$language" = en ] && press="Preferences & Google Account..." || press="偏好设置与 Google 账号..."
        /usr/bin/python3 "$SAMPLER" preferences $scheme \
            "$SCREENSHOTS/app-text-$language-$step-preferences-$scheme.png" --press "$press" --whole 480
    }
    switch() { kill -USR1 $portal; }
    status=0
    wait_for 30 grep -q ready "$work/portal.log" || { echo "FAIL: the portal did not start"; status=1; }
    has_window() { [ -n "$(window)" ]; }
    wait_for 90 has_window || { echo "FAIL: no Control Center window"; status=1; }
    for command in "$@"; do
        [ $status -eq 0 ] || break
        $command || status=1
    done
    kill $app $portal $atspi
    wait $app
    exit $status
' "$bin" "$work" "$@"
}

# English: light at start, then the desktop switches to dark (sampled), and back.
run_app en 2 "expect light" switch "expect dark" sample switch "expect light"
status=$?
# Chinese: dark at start (sampled), then light and dark again by live switches.
[ $status -eq 0 ] && { run_app zh_CN 1 "expect dark" sample switch "expect light" switch "expect dark" sample; status=$?; }

[ $status -eq 0 ] || cat "$work/app.log" "$work/portal.log" 2>/dev/null
exit $status
