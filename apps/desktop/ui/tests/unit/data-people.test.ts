// The user's own records and the personal tool connection's keys.
import { contractFamilies } from "./contractTable";
import * as people from "../../src/data/people";

const ME = "0190a1b2-0000-4000-8000-000000000001";

contractFamilies({
  "own records": [
    {
      fixture: "status set",
      run: () => people.putStatus({ emoji: "📅", text: "회의 중", expires_at: "2027-01-01T03:00:00.000Z" }),
      reads: { user: { id: ME, display_name: "김민지" }, profile: { job_grade: "선임" } },
      damage: (a) => ({ ...a, user: { ...a.user, id: null } }),
    },
    {
      fixture: "status cleared",
      run: () => people.clearStatus(),
      reads: { user: { id: ME } },
      damage: (a) => ({ ...a, profile: "선임" }),
    },
    {
      fixture: "presence away",
      run: () => people.patchPresence({ away: true }),
      reads: { user: { username: "minji.kim" } },
      damage: (a) => ({ ...a, role_ids: "0190a1b2-2000-4000-8000-000000000001" }),
    },
    {
      fixture: "visibility",
      run: () => people.putVisibility(true),
      reads: { user: { id: ME } },
      damage: (a) => ({ ...a, online: "yes" }),
    },
    {
      fixture: "profile change",
      run: () =>
        people.patchProfile({ timezone: "Europe/Berlin", avatar_url: "https://cdn.example.com/avatars/minji.jpg" }),
      reads: { user: { avatar_url: "https://cdn.example.com/avatars/minji.jpg" } },
      damage: (a) => ({ ...a, user: { ...a.user, avatar_url: 1 } }),
    },
  ],
  "tool keys": [
    {
      fixture: "mcp keys",
      run: () => people.loadMcp(),
      reads: { current: { integrations: true, admin: false }, others: [{ client: "mobile" }] },
      damage: (a) => ({ ...a, others: [{ ...a.others[0], admin: "no" }] }),
    },
    {
      fixture: "mcp key issue",
      run: () => people.issueKey({ integrations: true, admin: false }).then((token) => ({ token })),
      reads: { token: "qm_mcp_0123456789abcdef" },
      damage: () => ({ token: "" }),
    },
  ],
});
