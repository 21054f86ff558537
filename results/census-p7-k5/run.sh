#!/bin/sh
# Starts or resumes the Part(7), k = 5 census in this folder from its journal.
exec "$(dirname "$0")/../census-run.sh" 7 5 "$(dirname "$0")"
