#!/bin/sh
# Runs a test program on a private X server of a known size and full colour depth.
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
