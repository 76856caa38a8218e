import { Component, type ReactNode } from "react";
import { V } from "./texts";

/** Keeps one screen's failure from taking the page down: its text and a retry. */
export class ScreenBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: unknown): void {
    console.warn("screen failed", error);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="qv-failed" role="alert">
        <p>{V.failedScreen}</p>
        <button type="button" onClick={() => this.setState({ failed: false })}>
          {V.retry}
        </button>
      </div>
    );
  }
}
