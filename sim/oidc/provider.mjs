// A real OpenID Connect identity provider for the single sign-on tests: one native public client
// (PKCE S256, loopback redirect on any port), the provider's built-in development login (the
// subject is the login typed, any password), listening on a free loopback port.
//
//   node provider.mjs [--client-id ID] [--port N] [--deny] [--keep-native-prompt]
//
// Prints one line of JSON {"issuer": ..., "port": ...} on standard output once it listens.
// --deny: every submitted login or consent form ends with "access_denied".
// --keep-native-prompt: the provider's default, a native client's silent request always gets
// "interaction_required".
import http from 'node:http';
import Provider, { interactionPolicy } from 'oidc-provider';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const clientId = option('--client-id', 'ixo-agent');
const wantedPort = Number(option('--port', '0'));
const deny = args.includes('--deny');
const keepNativePrompt = args.includes('--keep-native-prompt');

const server = http.createServer();
server.listen(wantedPort, '127.0.0.1', () => {
  const { port } = server.address();
  const issuer = `http://127.0.0.1:${port}`;

  // A native client's silent request would always need the user again; the agent asks for
  // more codes silently after the first log-in, as an installed client does with a real provider.
  const policy = interactionPolicy.base();
  if (!keepNativePrompt) policy.get('consent').checks.remove('native_client_prompt');

  const provider = new Provider(issuer, {
    clients: [{
      client_id: clientId,
      application_type: 'native',
      token_endpoint_auth_method: 'none',
      grant_types: ['authorization_code'],
      response_types: ['code'],
      redirect_uris: ['http://127.0.0.1/'],
    }],
    interactions: { policy },
    cookies: { keys: ['ixo-sim-oidc'] },
    features: { devInteractions: { enabled: true } },
  });

  if (deny) {
    provider.use(async (ctx, next) => {
      if (ctx.method === 'POST' && /^\/interaction\/[^/]+$/.test(ctx.path)) {
        ctx.respond = false;
        await provider.interactionFinished(ctx.req, ctx.res, {
          error: 'access_denied',
          error_description: 'denied by the simulator',
        }, { mergeWithLastSubmission: false });
        return;
      }
      await next();
    });
  }

  server.on('request', provider.callback());
  process.stdout.write(`${JSON.stringify({ issuer, port })}\n`);
});

process.on('SIGTERM', () => server.close(() => process.exit(0)));
