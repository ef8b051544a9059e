#pragma once
// Another agent's message over the encrypted link to its entry painted in Vazad's open
// conversation, against the agent core's state delivery, N messages of each in turns; prints the
// figures. Returns non-zero when messages went missing.
int RunMessageLatency(int N);
