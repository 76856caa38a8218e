/** The sign-in illustration: a few chat bubbles over soft shapes. */
export function Illustration() {
  return (
    <svg className="vq-illustration" viewBox="0 0 320 220" role="presentation">
      <circle cx="250" cy="60" r="46" fill="#dfe6ff" />
      <circle cx="70" cy="170" r="34" fill="#e9edff" />
      <rect x="40" y="40" width="170" height="54" rx="18" fill="#ffffff" />
      <rect x="58" y="58" width="96" height="8" rx="4" fill="#c9d3ff" />
      <rect x="58" y="72" width="62" height="8" rx="4" fill="#e1e6ff" />
      <rect x="110" y="112" width="170" height="54" rx="18" fill="#4f6bff" />
      <rect x="128" y="130" width="110" height="8" rx="4" fill="#ffffff" opacity="0.9" />
      <rect x="128" y="144" width="70" height="8" rx="4" fill="#ffffff" opacity="0.6" />
      <rect x="60" y="182" width="120" height="26" rx="13" fill="#ffffff" />
      <circle cx="82" cy="195" r="4" fill="#9aa8ff" />
      <circle cx="96" cy="195" r="4" fill="#9aa8ff" />
      <circle cx="110" cy="195" r="4" fill="#9aa8ff" />
    </svg>
  );
}
