# The rooms of the source tree and the rooms each may link, bottom up. A room is a folder; a
# folder not named here belongs to the nearest named parent. "*" allows anything (test peers,
# test helpers, benchmarks, the packaging tools). docs/ARCHITECTURE.md draws the same layers.
#
# The foundation (QxCommon) and the platform stand-ins link each other: the foundation wraps the
# stand-ins (messages, registry, sound, ...) and the stand-ins log, convert code pages and raise
# the foundation's exceptions. What keeps them apart is the header rule below: platform includes
# only the foundation's base headers.
set(IXO_ROOMS
  "QxCommon:platform"
  "platform:QxCommon"
  "shared-client-components:QxCommon platform"
  "gui/panels:QxCommon platform shared-client-components"
  "gui/dialogs:QxCommon platform shared-client-components"
  "gui/grid:QxCommon platform shared-client-components gui/dialogs gui/panels"
  "gui/typing:QxCommon platform shared-client-components gui/dialogs"
  "agent/link/protocol:QxCommon platform"
  "agent/model:QxCommon platform agent/link/protocol"
  "agent/link:QxCommon platform agent/link/protocol agent/model"
  "agent/core:QxCommon platform agent/link/protocol agent/model agent/link"
  "agent/mail:QxCommon platform agent/link/protocol agent/model agent/link agent/core"
  "agent/automation:QxCommon platform agent/link/protocol agent/model agent/link agent/core"
  "agent/session:QxCommon platform agent/link/protocol agent/model agent/link agent/core agent/automation"
  "agent/telephony:QxCommon platform agent/link/protocol agent/model agent/link agent/core agent/automation agent/session"
  "agent/gui:QxCommon platform shared-client-components gui/panels gui/dialogs gui/grid gui/typing agent/link/protocol agent/model agent/link agent/core agent/mail agent/automation agent/session agent/telephony"
  "config-utility:QxCommon platform shared-client-components gui/panels gui/dialogs gui/grid gui/typing"
  "screen-pop:QxCommon platform"
  "sim:*"
  "testsupport:*"
  "bench:*"
  "packaging:*"
)

# The foundation's base headers, the only part of QxCommon that platform units include.
set(IXO_FOUNDATION_BASE_HEADERS
  SystemU.h CodePagesU.h LogU.h SysUtilsU.h QxExceptionU.h QxClockU.h ENConnU.h)
