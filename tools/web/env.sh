# Sourced by the web build scripts. Debian's emscripten runs its JavaScript optimiser with node and
# loads the parser (acorn) from Debian's node module folder. Debian's own node searches that folder
# by itself; any other node (a newer one installed from elsewhere) does not, and -O1 and above
# then fail at "Cannot find module 'acorn'". Naming the folder makes every node find it.
case ":${NODE_PATH:-}:" in
  *:/usr/share/nodejs:*) ;;
  *) export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} ;;
esac
