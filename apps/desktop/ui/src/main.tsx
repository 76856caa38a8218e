import { createRoot } from "react-dom/client";
import "./ui/tokens.css";
import "./styles.css";
import { QueryClientProvider } from "@tanstack/react-query";
import { App } from "./shell/App";
import { queryClient } from "./data/query";

document.addEventListener("contextmenu", (e) => e.preventDefault());
createRoot(document.getElementById("root")!).render(
  <QueryClientProvider client={queryClient}>
    <App />
  </QueryClientProvider>,
);
